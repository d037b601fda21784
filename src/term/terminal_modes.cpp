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
                        !description.saveCursor.empty() && !description.restoreCursor.empty()) {}

std::string TerminalModes::viewing(bool titled) const {
  std::string out = description_.autoMarginsOff;
  if (mouse_) out += kMouseOn;
  if (titled) out += kSaveTitle;
  return out;
}

std::string TerminalModes::normal(int rows, bool titled) const {
  std::string out;
  // A scroll region the presenter set is given back, the cursor kept where
  // it is.
  if (regionRestorable_)
    out += description_.saveCursor + scrollRegion(description_, 0, rows - 1) +
           description_.restoreCursor;
  out += description_.resetAttributes;
  out += description_.autoMarginsOn;
  if (mouse_) out += kMouseOff;
  out += description_.showCursor;
  if (titled) out += kRestoreTitle;
  return out;
}

std::string TerminalModes::windowTitle(std::string_view text) const {
  if (!description_.toStatusLine.empty())
    return description_.toStatusLine + std::string(text) + description_.fromStatusLine;
  if (description_.builtIn) return "\x1b]2;" + std::string(text) + "\x07";
  return {};
}

std::string TerminalModes::screenIntoHistory(int rows) const {
  std::string out = moveCursor(description_, rows - 1, 0);
  for (int i = 0; i < rows; ++i) out += description_.scrollForward;
  return out;
}

std::string titleOf(const ScreenCells& cells, Charset charset) {
  int first = 0, end = kScreenColumns;
  const auto blankAt = [&cells](int c) {
    const auto byte = static_cast<uint8_t>(cells[static_cast<std::size_t>(c)]);
    return byte == bytes::kSpace || byte == bytes::kNul;
  };
  while (first < end && blankAt(first)) ++first;
  while (end > first && blankAt(end - 1)) --end;
  std::string title;
  for (int c = first; c < end; ++c)
    title += glyphText(static_cast<uint8_t>(cells[static_cast<std::size_t>(c)]), charset);
  return title;
}

}  // namespace tildeshow
