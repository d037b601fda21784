#pragma once
// What a Windows console shows of the PC's screen, and the cells to write
// to bring it up to date: on each row that changed, its cells from the
// first changed one to the last, each as its code page 437 glyph in UTF-16
// (so that neither the console's code page nor its font's own mapping
// decides what a byte looks like) with the PC's attribute, whose bits the
// console's colours share: foreground blue, green, red, intensity, then the
// same for the background (the PC's blink bit shows as a bright
// background, as on a PC with blinking switched off).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/text_screen.h"

namespace tildeshow {

using ConsoleCells = std::array<uint16_t, kScreenRows * kScreenColumns>;  // PC cells

struct ConsoleCell {
  char16_t glyph = u' ';
  uint16_t attribute = 0;
};
// Cells to write on one row from `column` on.
struct ConsoleRun {
  int row = 0;
  int column = 0;
  std::vector<ConsoleCell> cells;
};

// The glyph of a code page 437 byte (NUL shows blank).
char16_t consoleGlyph(uint8_t byte);

class ConsoleScreen {
 public:
  // The runs that make the console show `cells`; it is taken to show them after.
  std::vector<ConsoleRun> frame(const ConsoleCells& cells);
  // The console shows something else (it was cleared, a command wrote
  // over it): the next frame writes every cell.
  void invalidate() { known_ = false; }
  // The console is taken to show `cells` already (a command's output stands
  // over them until the next whole repaint).
  void adopt(const ConsoleCells& cells) {
    shown_ = cells;
    known_ = true;
  }

 private:
  ConsoleCells shown_{};
  bool known_ = false;
};

}  // namespace tildeshow
