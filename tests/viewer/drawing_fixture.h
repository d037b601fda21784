#pragma once
// A document made by the project's writer, its ViewerState and an emulated
// PC on a small host of our own, so that the drawing operations can be called
// one by one and the screen read cell by cell.

#include <stdexcept>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "support/scenario.h"
#include "support/test_host.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

// The test host as the drawing tests use it: keys typed ahead have arrived
// before drawing starts; later keys come only once the machine blocks in a
// key read. The clock stands still.
struct KeyHost : TestHost {
  KeyHost() {
    idleAdvancesClock = false;
    environmentStrings.clear();
  }
};

inline DocumentImage readImage(const std::vector<uint8_t>& bytes) {
  ImageReadResult result = DocumentImage::read(bytes);
  if (!result.image) throw std::runtime_error("image refused: " + result.error);
  return std::move(*result.image);
}

class Drawing {
 public:
  explicit Drawing(const std::vector<std::string>& lines, uint8_t videoMode = 3,
                   std::string_view title = "Test document")
      : machine_(host_, PcMachine::Settings{videoMode, 0}),
        doc_(readImage(imageOf(lines, title))),
        state_(ViewerState::fromImage(doc_)),
        viewer_{doc_, state_, machine_} {
    host_.machine = &machine_;
    // What start-up chooses for the mode.
    state_.videoSegment = machine_.videoSegment();
    state_.statusPort = machine_.statusPort();
  }

  Viewer& v() { return viewer_; }
  ViewerState& state() { return state_; }
  PcMachine& machine() { return machine_; }
  KeyHost& host() { return host_; }
  const DocumentImage& doc() const { return doc_; }
  uint16_t lineStart(int line) const { return doc_.lineStart(static_cast<int16_t>(line)); }

  // The character bytes of a screen row, trailing blanks dropped.
  std::string row(int r) const { return rowBytes(cellsOf(machine_), r); }
  uint8_t attr(int r, int c) const { return machine_.attribute(r, c); }

 private:
  KeyHost host_;
  PcMachine machine_;
  DocumentImage doc_;
  ViewerState state_;
  Viewer viewer_;
};

}  // namespace tildeshow::test
