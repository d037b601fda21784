#pragma once
// tildeshow and less side by side: each driven through the same keys in its
// own pseudo-terminal, every press of one followed by the same press of the
// other so that both see the same load, and the figures of each gathered.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "pty_program.h"

namespace tildeshow::bench {

// The keys as a terminal sends them: the cursor block as xterm-256color's
// terminfo gives it (keypad transmit mode), the others as their bytes.
namespace keys {
inline const std::string down = "\x1bOB";
inline const std::string pageDown = "\x1b[6~";
inline const std::string end = "\x1bOF";
inline const std::string home = "\x1bOH";
inline const std::string insert = "\x1b[2~";
inline const std::string enter(1, static_cast<char>(bytes::kCarriageReturn));
inline const std::string esc(1, static_cast<char>(bytes::kEsc));
inline const std::string ctrlS(1, static_cast<char>(eventOfCtrlLetter('s').charCode));
}  // namespace keys

struct Moves {
  std::vector<double> ms;
  std::vector<std::size_t> bytes, least;
  std::vector<int> changed;
  void add(const Program::Press& p) {
    ms.push_back(p.ms);
    bytes.push_back(p.bytes);
    least.push_back(p.least);
    changed.push_back(p.changed);
  }
};

struct Figures {
  double startMs = 0;
  std::size_t fullRedrawBytes = 0;
  std::size_t fullRedrawLeast = 0;
  Moves down, pageDown, end, prompt, search;
  double waitCpuPercent = 0;
  double scrollCpuPercent = -1;
  std::vector<Burst> scrollBursts;
  long peakKiB = 0;
  std::vector<double> starts;
  int repaintDiffers = -1;  // cells where the incremental frames and a full repaint differ
  std::map<std::string, int> unknown;
};

struct Driver {
  std::string findKey;  // opens the search prompt
  std::string home;     // back to the first line
  std::string quit;
  bool autoScroll = false;  // Ctrl+S then three Ins
};

struct Side {
  std::string name;
  std::vector<std::string> argv;
  Driver d;
  int firstRow;  // where the text's first line shows
  Figures f;
};

// Measures every side, in turn step by step: starts, the moves, the prompt
// and the search, a wait for a key and (where the side has one) an auto-scroll.
void measure(std::vector<Side>& sides, const std::string& firstLine, int repeats, int seconds,
             int starts);

}  // namespace tildeshow::bench
