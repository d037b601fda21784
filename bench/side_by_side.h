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

// The keys as an xterm sends them. The cursor block follows the mode the
// program asked for: SS3 sequences (ESC O B) after application cursor keys
// were set, CSI ones (ESC [ B) before; the others do not depend on it.
namespace keys {
inline std::string cursor(const ScreenModel& screen, char final) {
  return std::string(1, static_cast<char>(bytes::kEsc)) +
         (screen.applicationCursorKeys() ? "O" : "[") + final;
}
inline const std::string pageDown = "\x1b[6~";
inline const std::string insert = "\x1b[2~";
inline const std::string del = "\x1b[3~";
inline const std::string enter(1, static_cast<char>(bytes::kCarriageReturn));
inline const std::string esc(1, static_cast<char>(bytes::kEsc));
inline const std::string ctrlS(1, static_cast<char>(eventOfCtrlLetter('s').charCode));
}  // namespace keys

struct Moves {
  std::vector<double> ms;
  std::vector<std::size_t> bytes, least;
  std::vector<int> changed, writes, reads, frames;
  void add(const Program::Press& p) {
    ms.push_back(p.ms);
    bytes.push_back(p.bytes);
    least.push_back(p.least);
    changed.push_back(p.changed);
    writes.push_back(p.writes);
    reads.push_back(p.reads);
    frames.push_back(p.frames);
  }
};

// One program's figures on one document.
struct Figures {
  std::vector<double> starts;      // fork to the last byte of the first frame, ms
  std::vector<double> startCpuMs;  // user and system time of a start and a quit at once
  std::vector<long> startPeakKiB;  // VmHWM at the first frame
  std::size_t fullRedrawBytes = 0;
  std::size_t fullRedrawLeast = 0;
  Moves down, pageDown, end, prompt, typed, search, pageDownTogether;
  double downCpuUs = 0;  // CPU per Down over all the Downs
  bool applicationCursorKeys = false;
  double waitCpuPercent = -1;
  double scrollCpuPercent = -1;
  std::vector<Burst> scrollBursts;
  long sessionPeakKiB = 0;                    // VmHWM after every key of the run
  std::map<std::string, long> residentParts;  // at the first frame
  int repaintDiffers = -1;  // cells where the incremental frames and a full repaint differ
  std::map<std::string, int> unknown;
};

struct Driver {
  std::string findKey;  // opens the search prompt
  std::string homeKey;  // back to the first line; empty: the Home cursor key
  std::string quit;
  bool autoScroll = false;  // Ctrl+S then three Ins
  std::string home(const Program& p) const {
    return homeKey.empty() ? keys::cursor(p.screen(), 'H') : homeKey;
  }
};

// A text both programs show: tildeshow its image, less the text a reader
// sees of it.
struct Document {
  std::string name;
  std::string imagePath, shownPath;
  std::string firstWords;  // of the first line, to know the first frame by
  std::size_t lines = 0;
  long shownBytes = 0, imageBytes = 0;
  bool markupTakenOut = false;     // the shown text is the source without its markup
  bool idleAndAutoScroll = false;  // measure waiting and auto-scroll on this one
};

struct Side {
  std::string name;
  std::vector<std::string> argv;  // the document's path is added
  bool showsImage;                // tildeshow's image, else the shown text
  Driver d;
  int firstRow;  // where the text's first line shows
};

struct Floor {
  std::vector<double> ms, cpuMs;
  std::vector<long> maxRssKiB;
};

struct RunOptions {
  int repeats = 20, starts = 20, seconds = 10;
};

// Measures every side on every document, in turn step by step: starts (with
// the do-nothing program's between them), the moves, keys that arrive
// together, the prompt and the search, and on one document a wait for a key
// and an auto-scroll. figures[document][side].
void measure(const std::vector<Side>& sides, const std::vector<Document>& documents,
             const std::vector<std::string>& floorArgv, const RunOptions& options, Floor& floor,
             std::vector<std::vector<Figures>>& figures);

}  // namespace tildeshow::bench
