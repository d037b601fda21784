#include "image/native_trailer.h"

#include <algorithm>

namespace tildeshow {

std::optional<std::span<const uint8_t>> appendedImage(std::span<const uint8_t> file) {
  if (file.size() < kNativeTrailerBytes) return std::nullopt;
  const auto magic = file.last(kNativeMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kNativeMagic.begin())) return std::nullopt;
  const auto length = file.subspan(file.size() - kNativeTrailerBytes, 4);
  const uint32_t imageBytes = uint32_t{length[0]} | uint32_t{length[1]} << 8 |
                              uint32_t{length[2]} << 16 | uint32_t{length[3]} << 24;
  if (imageBytes > file.size() - kNativeTrailerBytes) return std::nullopt;
  return file.subspan(file.size() - kNativeTrailerBytes - imageBytes, imageBytes);
}

std::vector<uint8_t> nativeTrailer(uint32_t imageBytes) {
  std::vector<uint8_t> trailer(kNativeTrailerBytes);
  for (int i = 0; i < 4; ++i) trailer[i] = static_cast<uint8_t>(imageBytes >> (8 * i));
  std::copy(kNativeMagic.begin(), kNativeMagic.end(), trailer.begin() + 4);
  return trailer;
}

}  // namespace tildeshow
