#pragma once
// A host for fuzzing the viewer: keys from the fuzzer's bytes on a simulated
// clock, files kept in memory, commands recorded and never run, and the
// invariants checked every time the viewer reads a key.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "platform/scan_codes.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer_state.h"

namespace tildeshow::fuzz {

class MemoryFiles final : public HostFiles {
 public:
  std::optional<int> create(std::string_view name) override {
    if (name.empty()) return std::nullopt;
    files_[next_] = {};
    return next_++;
  }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int handle, std::span<const uint8_t> data) override {
    auto& f = files_[handle];
    f.insert(f.end(), data.begin(), data.end());
    return data.size();
  }
  void close(int handle) override { files_.erase(handle); }

 private:
  std::map<int, std::vector<uint8_t>> files_;
  int next_ = 1;
};

// Service calls allowed between two key requests. Between keys the viewer
// carries out at most MarkupCycleGuard::kLimit markup transitions, each of
// which may redraw the whole screen; a drawing takes a few calls a cell. A
// run past this bound is a loop that never asks for a key.
inline constexpr uint64_t kCallsPerCell = 4;
inline constexpr uint64_t kWatchdogCalls =
    (MarkupCycleGuard::kLimit + 1) * kScreenRows * kScreenColumns * kCallsPerCell;

// The work one input may cost, in stores and cursor moves: a script of many
// keys, each setting off a long chain of markup transitions, is cut here as
// if it had ended, so that the fuzzer keeps its pace.
inline constexpr uint64_t kChangeBudget = 16'000'000;

struct TimedKey {
  KeyEvent key;
  uint32_t atTick;
};

class FuzzHost final : public Host {
 public:
  // A field keeps its form: one the image holds well formed stays so. (An
  // image may hold a malformed one; the viewer checks none of its fields.)
  FuzzHost(std::vector<TimedKey> keys, const DocumentImage& doc, const ViewerState& state)
      : keys_(std::move(keys)),
        doc_(doc),
        state_(state),
        searchFieldFormed_(state.searchField.wellFormed()),
        lineNumberFieldFormed_(state.lineNumberField.wellFormed()),
        fileNameFieldFormed_(state.fileNameField.wellFormed()) {}

  bool fieldsWellFormed() const {
    return searchFieldFormed_ && lineNumberFieldFormed_ && fileNameFieldFormed_;
  }

  std::optional<KeyEvent> pollKey() override {
    if (next_ < keys_.size() && keys_[next_].atTick <= now_) return keys_[next_++].key;
    return std::nullopt;
  }
  std::optional<KeyEvent> waitKey() override {
    if (next_ >= keys_.size()) return std::nullopt;
    if (keys_[next_].atTick > now_) now_ = keys_[next_].atTick;
    return keys_[next_++].key;
  }
  uint32_t ticksSinceMidnight() override { return now_ % 0x1800B0; }
  void idle() override {
    // Time passes while the viewer polls; once the script is spent, the run ends.
    if (next_ >= keys_.size() && ++idleAfterEnd_ > 600) throw InputEnded();
    ++now_;
  }
  void beforeKeyRead(const PcMachine& machine) override {
    if (state_.topLine < 0) fail("topLine below 0");
    if (searchFieldFormed_ && !state_.searchField.wellFormed()) fail("searchField form");
    if (lineNumberFieldFormed_ && !state_.lineNumberField.wellFormed())
      fail("lineNumberField form");
    if (fileNameFieldFormed_ && !state_.fileNameField.wellFormed()) fail("fileNameField form");
    const CursorPosition c = machine.cursor();
    if (c.row >= kScreenRows || c.column >= kScreenColumns) fail("cursor off the screen");
    if (doc_.strayReads() != 0) fail("read outside the image");
    if (machine.changeCount() > kChangeBudget) throw InputEnded();
  }
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view, std::span<const uint8_t>) override { ++programsRun; }
  std::vector<std::string> environment() override { return {"COMSPEC=C:\\COMMAND.COM"}; }

  int programsRun = 0;

 private:
  std::vector<TimedKey> keys_;
  std::size_t next_ = 0;
  uint32_t now_ = 0;
  int idleAfterEnd_ = 0;
  const DocumentImage& doc_;
  const ViewerState& state_;
  bool searchFieldFormed_, lineNumberFieldFormed_, fileNameFieldFormed_;
  MemoryFiles files_;
};

// The keys worth pressing, so that most fuzzer bytes mean something to the viewer.
inline KeyEvent keyFromByte(uint8_t b) {
  static constexpr KeyEvent kKeys[] = {
      eventOf(PcKey::left),
      eventOf(PcKey::right),
      eventOf(PcKey::home),
      eventOf(PcKey::end),
      eventOf(PcKey::pgUp),
      eventOf(PcKey::pgDn),
      eventOf(PcKey::down),
      eventOf(PcKey::up),
      eventOfCharacter('t'),
      eventOfCharacter('f'),
      eventOfCharacter('c'),
      eventOfCharacter('n'),
      eventOfCtrlLetter('s'),
      eventOfCharacter('u'),
      eventOfCharacter('s'),
      eventOf(PcKey::ins),
      eventOf(PcKey::del),
      eventOf(PcKey::space),
      eventOf(PcKey::enter),
      eventOf(PcKey::backspace),
      eventOfCharacter('a'),
      eventOfCharacter('1'),
      eventOfCharacter('5'),
      eventOfCharacter('~'),
      {0x00, rowOf(PcKey::f1).shift},
      eventOfCharacter('x'),
  };
  constexpr std::size_t kCount = sizeof(kKeys) / sizeof(kKeys[0]);
  if (b == 0xFF) return eventOf(PcKey::esc);                        // Esc, now and then
  if (b >= 0xF0) return eventOf(functionKey(1 + (b & 0x0F) % 10));  // F1-F10
  return kKeys[b % kCount];
}

// Runs the viewer to the end of its script; a run that never asks for a key
// breaks the invariant, and no read may fall outside the image.
inline void runToTheEnd(Viewer& v) {
  try {
    run(v);
  } catch (const InputEnded&) {
  } catch (const WatchdogExpired&) {
    fail("the viewer never asked for a key");
  }
  if (v.doc.strayReads() != 0) fail("read outside the image");
}

}  // namespace tildeshow::fuzz
