#pragma once
// Small helpers shared by the main loop's scenario tests.

#include <string>

#include "support/scenario.h"
#include "viewer/viewer.h"

namespace tildeshow::test {

// Cells of a row as raw code page 437 bytes (the status line has arrow glyphs).
inline std::string cellsAt(const Scenario& s, int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count; ++c) out.push_back(static_cast<char>(s.ch(row, c)));
  return out;
}

}  // namespace tildeshow::test
