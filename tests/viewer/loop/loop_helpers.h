#pragma once
// Small helpers shared by the main loop's scenario tests.

#include <cstdint>
#include <string>
#include <vector>

#include "harness/scenario.h"
#include "viewer/viewer.h"

namespace tildeshow::test {

// "line 0" to "line n-1": every row tells which line it shows.
inline std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Cells of a row as raw code page 437 bytes (the status line has arrow glyphs).
inline std::string cellsAt(const Scenario& s, int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count; ++c) out.push_back(static_cast<char>(s.ch(row, c)));
  return out;
}

inline uint8_t frameChar(const Frame& f, int row, int column) {
  return static_cast<uint8_t>(f.cells[static_cast<std::size_t>(row * kScreenColumns + column)]);
}
inline uint8_t frameAttr(const Frame& f, int row, int column) {
  return static_cast<uint8_t>(f.cells[static_cast<std::size_t>(row * kScreenColumns + column)] >>
                              8);
}
inline std::string frameRowText(const Frame& f, int row) {
  std::string out;
  // NUL shows as a blank, as on the screen.
  for (int c = 0; c < kScreenColumns; ++c) {
    const uint8_t ch = frameChar(f, row, c);
    out.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
// Rows first to last of two frames hold the same cells.
inline bool sameRows(const Frame& a, const Frame& b, int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      if (a.cells[static_cast<std::size_t>(r * kScreenColumns + c)] !=
          b.cells[static_cast<std::size_t>(r * kScreenColumns + c)])
        return false;
  return true;
}

}  // namespace tildeshow::test
