#pragma once
// Fuzzing the viewer: keys from the fuzzer's bytes on the test host's
// simulated clock, files kept in memory, commands recorded and never run,
// and the invariants the property tests check, checked every time the
// viewer reads a key.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "platform/scan_codes.h"
#include "support/invariants.h"
#include "support/test_host.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer_state.h"

namespace tildeshow::fuzz {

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

using test::TimedKey;

// The test host with the fuzzer's keys: time passes while the viewer polls
// and, a while after the last key, the run ends; the invariants are checked
// every time the viewer reads a key, and the work is cut at the budget.
class FuzzHost {
 public:
  FuzzHost(const std::vector<TimedKey>& keys, const DocumentImage& doc, const ViewerState& state)
      : invariants_(doc, state) {
    host_.keys.assign(keys.begin(), keys.end());
    host_.endAfterTick = (keys.empty() ? 0 : keys.back().atTick) + 600;
    host_.environmentStrings = {"COMSPEC=C:\\COMMAND.COM"};
    host_.onKeyRead = [this, &state](const PcMachine& machine) {
      if (const std::string broken = invariants_.brokenAtKeyRead(state, machine.cursor());
          !broken.empty())
        fail(broken);
      if (const std::string broken = invariants_.brokenSoFar(machine); !broken.empty())
        fail(broken);
      if (machine.changeCount() > kChangeBudget) throw InputEnded();
    };
  }

  bool fieldsWellFormed() const { return invariants_.soundAtStart(); }
  Host& host() { return host_; }
  std::size_t programsRun() const { return host_.runs.size(); }

 private:
  test::ViewerInvariants invariants_;
  test::TestHost host_;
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
// breaks the invariant, and no read may fall outside the image, no store
// outside the page shown and no handle be used that no create or open gave.
inline void runToTheEnd(Viewer& v, const PcMachine& machine) {
  try {
    run(v);
  } catch (const InputEnded&) {
  } catch (const WatchdogExpired&) {
    fail("the viewer never asked for a key");
  }
  if (v.doc.strayReads() != 0) fail("read outside the image");
  if (machine.strayVideoStores() != 0) fail("store outside the page shown");
  if (const std::string stray = test::unaskedHandleCall(machine.handleCalls()); !stray.empty())
    fail(stray);
}

}  // namespace tildeshow::fuzz
