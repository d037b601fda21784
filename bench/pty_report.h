#pragma once
// The table of figures, tildeshow against less with their ratios and the
// least a terminal needs, in the Markdown form of docs/performance.md, and
// the targets each figure is held to.

#include <string>
#include <vector>

#include "side_by_side.h"

namespace tildeshow::bench {

// tildeshow alone: check and make on inputs of a few sizes, and make on
// the largest Markdown that fits an image, against `tildeshow --version`.
struct AuthoringFigures {
  std::vector<long> baseKiB;      // ru_maxrss of --version
  std::vector<double> baseMs;     // fork to reaping of --version
  std::vector<double> baseCpuMs;  // its user and system time
  struct Sized {
    long inputBytes;
    std::vector<long> checkKiB, makeKiB;
  };
  std::vector<Sized> sized;
  long markdownBytes = 0;
  int markdownSections = 0;
  std::vector<double> markdownMs, markdownCpuMs;
};

void printReport(const std::vector<Document>& documents, const Floor& floor,
                 const std::vector<std::vector<Figures>>& figures,
                 const AuthoringFigures& authoring, const RunOptions& options);

}  // namespace tildeshow::bench
