#pragma once
// The screen as tests read it: the 80x25 cells of a machine or of a frame
// recorded at a key read, its rows as glyphs (UTF-8) or as the bytes stored,
// and the numbered lines most documents of the tests are made of.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_machine.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

// Character in the low byte, attribute in the high byte, row by row.
using Cells = std::array<uint16_t, kScreenRows * kScreenColumns>;

// What the screen showed when the viewer asked for a key.
struct Frame {
  Cells cells{};
  CursorPosition cursor;
  uint8_t videoMode = 0;
  uint8_t activePage = 0;  // the page the cells are of
  ViewerState state;
  uint64_t changeCount = 0;  // the machine's change counter at that moment
  uint32_t tick = 0;         // the simulated clock (ticks since midnight) at that moment
  // What the viewer last kept of its memory block (DOS 4Ah), in paragraphs.
  uint16_t memoryBlockParagraphs = 0;
  // The real-mode run only: its file as it stands in memory at that moment.
  std::vector<uint8_t> fileInMemory;
};

Cells cellsOf(const PcMachine& machine);

// One byte's glyph (code page 437) as UTF-8; 0x00 shows as a space.
std::string glyph(uint8_t byte);

inline uint8_t charAt(const Cells& cells, int row, int column) {
  return static_cast<uint8_t>(cells[static_cast<std::size_t>(row * kScreenColumns + column)]);
}
inline uint8_t attrAt(const Cells& cells, int row, int column) {
  return static_cast<uint8_t>(cells[static_cast<std::size_t>(row * kScreenColumns + column)] >> 8);
}

// A row's 80 glyphs as UTF-8.
std::string rowGlyphs(const Cells& cells, int row);
// rowGlyphs without trailing spaces.
std::string rowText(const Cells& cells, int row);
// A row's character bytes as stored (NUL as a blank, as on the screen),
// trailing blanks dropped.
std::string rowBytes(const Cells& cells, int row);
// Rows first to last of two screens hold the same cells.
bool sameRows(const Cells& a, const Cells& b, int first, int last);

inline uint8_t frameChar(const Frame& f, int row, int column) {
  return charAt(f.cells, row, column);
}
inline uint8_t frameAttr(const Frame& f, int row, int column) {
  return attrAt(f.cells, row, column);
}
inline std::string frameRowText(const Frame& f, int row) {
  return rowBytes(f.cells, row);
}
inline bool sameRows(const Frame& a, const Frame& b, int first, int last) {
  return sameRows(a.cells, b.cells, first, last);
}

// "line 0" to "line count-1" (or from "line first"): every row tells which
// line it shows.
std::vector<std::string> numberedLines(int count, int first = 0);

}  // namespace tildeshow::test
