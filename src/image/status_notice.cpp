#include "image/status_notice.h"

#include "image/image_layout.h"
#include "platform/text_bytes.h"

namespace tildeshow {

void overlayNotice(std::array<uint16_t, kScreenRows * kScreenColumns>& cells,
                   std::string_view text) {
  constexpr uint16_t kStatusColours = layout::kBarAttribute << 8;
  uint16_t* row = cells.data() + layout::kStatusRow * kScreenColumns;
  for (int c = 0; c < layout::kHelpAreaCells; ++c)
    row[c] = kStatusColours | static_cast<uint8_t>(c < static_cast<int>(text.size())
                                                       ? text[static_cast<std::size_t>(c)]
                                                       : bytes::kSpace);
}

std::string writeFailureNotice(std::string_view reason) {
  return "Not written: " + std::string(reason);
}

}  // namespace tildeshow
