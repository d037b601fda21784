#pragma once
// A document made by the project's writer, its ViewerState and an emulated
// PC on a small host of our own, so that the drawing operations can be called
// one by one and the screen read cell by cell.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/scenario.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

class NoFiles : public HostFiles {
 public:
  std::optional<int> create(std::string_view) override { return std::nullopt; }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int, std::span<const uint8_t>) override { return 0; }
  void close(int) override {}
};

// Keys typed ahead have arrived before drawing starts; later keys come only
// once the machine blocks in a key read.
class KeyHost : public Host {
 public:
  std::deque<KeyEvent> typedAhead;
  std::deque<KeyEvent> later;
  const PcMachine* machine = nullptr;
  std::vector<CursorPosition> cursorWhileWaiting;

  std::optional<KeyEvent> pollKey() override { return take(typedAhead); }
  std::optional<KeyEvent> waitKey() override {
    if (machine) cursorWhileWaiting.push_back(machine->cursor());
    if (auto k = take(typedAhead)) return k;
    return take(later);
  }
  uint32_t ticksSinceMidnight() override { return 0; }
  void idle() override {}
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view, std::span<const uint8_t>) override {}
  std::vector<std::string> environment() override { return {}; }

 private:
  static std::optional<KeyEvent> take(std::deque<KeyEvent>& keys) {
    if (keys.empty()) return std::nullopt;
    KeyEvent k = keys.front();
    keys.pop_front();
    return k;
  }
  NoFiles files_;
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

  // The character bytes of a screen row, trailing spaces dropped.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < kScreenColumns; ++c)
      s.push_back(static_cast<char>(machine_.character(r, c)));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  uint8_t attr(int r, int c) const { return machine_.attribute(r, c); }

 private:
  KeyHost host_;
  PcMachine machine_;
  DocumentImage doc_;
  ViewerState state_;
  Viewer viewer_;
};

}  // namespace tildeshow::test
