#include "wincon/console_screen.h"

#include "platform/cp437.h"

namespace tildeshow {

char16_t consoleGlyph(uint8_t byte) {
  // Every glyph of the code page lies in the Basic Multilingual Plane.
  return byte == 0 ? u' ' : static_cast<char16_t>(kCp437Glyphs[byte]);
}

std::vector<ConsoleRun> ConsoleScreen::frame(const ConsoleCells& cells) {
  std::vector<ConsoleRun> runs;
  for (int r = 0; r < kScreenRows; ++r) {
    const std::size_t row = static_cast<std::size_t>(r * kScreenColumns);
    int first = 0, last = kScreenColumns - 1;
    if (known_) {
      while (first < kScreenColumns && cells[row + first] == shown_[row + first]) ++first;
      if (first == kScreenColumns) continue;
      while (cells[row + last] == shown_[row + last]) --last;
    }
    ConsoleRun run{r, first, {}};
    for (int c = first; c <= last; ++c) {
      const uint16_t cell = cells[row + c];
      run.cells.push_back(
          {consoleGlyph(static_cast<uint8_t>(cell)), static_cast<uint16_t>(cell >> 8)});
    }
    runs.push_back(std::move(run));
  }
  shown_ = cells;
  known_ = true;
  return runs;
}

}  // namespace tildeshow
