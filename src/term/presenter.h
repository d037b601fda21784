#pragma once
// Mirrors the emulated PC's 80x25 text screen and cursor on a terminal, at
// its top-left corner. It remembers what the terminal shows and sends only
// the cells that changed, as one string per frame. Every byte reaches the
// terminal as its code page 437 glyph, never as a control character.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc_machine.h"

namespace tildeshow {

using ScreenCells = std::array<uint16_t, kScreenRows * kScreenColumns>;

enum class ColourDepth : uint8_t {
  monochrome,  // attributes as a monochrome adapter shows them
  eight,       // ANSI colours 0-7, bright foregrounds in bold
  sixteen,     // ANSI colours 0-15
  direct,      // the exact VGA colours as RGB
};

struct PresenterOptions {
  ColourDepth colours = ColourDepth::sixteen;
  bool utf8 = true;  // false: an ASCII stand-in for every glyph
  // Writing the terminal's bottom-right cell does not scroll it.
  bool lastCellWritable = true;
  // Cursor addressing, row and column from 0; empty: ECMA-48 CUP.
  std::function<std::string(int row, int column)> moveTo;
  std::string clearScreen = "\x1b[H\x1b[2J";
};

// The UTF-8 (or ASCII stand-in) text of one byte's glyph.
std::string glyphText(uint8_t byte, bool utf8);

class Presenter {
 public:
  explicit Presenter(PresenterOptions options);

  // The terminal's size: cells outside it are not sent.
  void setSize(int rows, int columns);
  // The next frame clears the terminal and sends every cell.
  void invalidate() { clearPending_ = true; }
  // The terminal's attributes are no longer known (a program ran).
  void forgetStyle() { currentStyle_.clear(); }
  // Takes the terminal as showing these cells and this cursor.
  void adopt(const ScreenCells& cells, CursorPosition cursor);

  // The bytes that bring the terminal to these cells and cursor; empty when
  // it shows them already.
  std::string frame(const ScreenCells& cells, CursorPosition cursor);

  // The SGR sequence that shows an attribute.
  const std::string& styleOf(uint8_t attribute) const { return styles_[attribute]; }

 private:
  std::string moveTo(int row, int column) const;
  void writeCell(std::string& out, int index, uint16_t cell);

  PresenterOptions options_;
  std::array<std::string, 256> styles_;
  std::array<bool, 256> invisible_{};
  ScreenCells shown_{};
  std::array<bool, kScreenRows * kScreenColumns> known_{};
  CursorPosition shownCursor_{};
  bool cursorKnown_ = false;
  bool clearPending_ = true;
  std::string currentStyle_;  // empty: unknown
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int termRow_ = -1;  // where the terminal's cursor stands; -1 unknown
  int termColumn_ = -1;
};

}  // namespace tildeshow
