#pragma once
// A terminal of 80x25 cells for what the presenter sends with no
// capabilities beyond the default: CUP, ED 2, SGR and glyphs, and the window
// title (OSC 2). Each cell is its glyph and the SGR sequence it was written in.

#include <array>
#include <string>

#include "platform/pc_machine.h"

namespace tildeshow::test {

struct ScreenOfBytes {
  std::array<std::string, kScreenRows * kScreenColumns> cells;
  int row = 0, column = 0;
  std::string style;
  std::string title;

  // Every cell shows `glyph` (a blank unless told).
  explicit ScreenOfBytes(const std::string& glyph = " ") { cells.fill(glyph); }

  // A row's glyphs.
  std::string text(int r) const;
  void feed(const std::string& bytes);
};

}  // namespace tildeshow::test
