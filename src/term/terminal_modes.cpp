#include "term/terminal_modes.h"

#include "platform/text_bytes.h"

namespace tildeshow {
namespace {

// xterm's mouse reports in the SGR form, which has no limit on the column.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

}  // namespace

TerminalModes::TerminalModes(const TerminalDescription& description, bool mouse)
    : description_(description),
      mouse_(mouse),
      regionRestorable_(!scrollRegion(description, 0, kScreenRows - 1).empty() &&
                        !description.saveCursor.empty() && !description.restoreCursor.empty()) {
  viewing_ = description.autoMarginsOff;
  if (mouse_) viewing_ += kMouseOn;
  viewing_ += kSaveTitle;
}

std::string TerminalModes::normal(int rows) const {
  std::string out;
  // A scroll region the presenter set is given back, the cursor kept where
  // it is.
  if (regionRestorable_)
    out += description_.saveCursor + scrollRegion(description_, 0, rows - 1) +
           description_.restoreCursor;
  out += description_.resetAttributes.empty() ? "\x1b[0m" : description_.resetAttributes;
  out += description_.autoMarginsOn;
  if (mouse_) out += kMouseOff;
  out += description_.showCursor;
  out += kRestoreTitle;
  return out;
}

std::string TerminalModes::windowTitle(std::string_view text) const {
  if (!description_.toStatusLine.empty())
    return description_.toStatusLine + std::string(text) + description_.fromStatusLine;
  return "\x1b]2;" + std::string(text) + "\x07";
}

std::string titleOf(const ScreenCells& cells, bool utf8) {
  int first = 0, end = kScreenColumns;
  const auto blankAt = [&cells](int c) {
    const auto byte = static_cast<uint8_t>(cells[static_cast<std::size_t>(c)]);
    return byte == bytes::kSpace || byte == bytes::kNul;
  };
  while (first < end && blankAt(first)) ++first;
  while (end > first && blankAt(end - 1)) --end;
  std::string title;
  for (int c = first; c < end; ++c)
    title += glyphText(static_cast<uint8_t>(cells[static_cast<std::size_t>(c)]), utf8);
  return title;
}

}  // namespace tildeshow
