#pragma once
// The table of figures, tildeshow against less with their ratios, and the
// targets each figure is held to.

#include <cstddef>

#include "side_by_side.h"

namespace tildeshow::bench {

struct BenchRun {
  std::size_t lines;  // of the text both programs show
  long textBytes;     // its size as UTF-8
  long imageBytes;    // the size of tildeshow's image of it
  int seconds;        // of each CPU measure
};

void printReport(const BenchRun& run, const Figures& t, const Figures& l);

}  // namespace tildeshow::bench
