// Automatic scrolling. A run owns the keyboard while it lasts: Ins and Del
// change the pace, the space bar pauses, any other key stops the run and is
// left waiting for the main loop. The scroll steps fall on multiples of the
// step in the BIOS tick count.

#include "viewer/autoscroll/autoscroll.h"

#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "viewer/screen/screen.h"

namespace tildeshow {

namespace {

constexpr uint16_t kStartMask = 0xFFF8;    // step 8 ticks
constexpr uint16_t kFastestMask = 0xFFFF;  // step 1 tick
constexpr uint16_t kSlowestMask = 0xFF00;  // step 256 ticks
namespace L = layout;

// The step is the mask's two's complement; the new mask is that of the new step.
constexpr uint16_t stepOf(uint16_t mask) {
  return static_cast<uint16_t>(~mask + 1u);
}
constexpr uint16_t maskOf(uint32_t step) {
  return static_cast<uint16_t>(0x10000u - step);
}
static_assert(stepOf(kStartMask) == 8 && stepOf(kFastestMask) == 1 && maskOf(256) == kSlowestMask);

// Reads the tick count until its high word changes (midnight) or the low word,
// masked, changes: the next multiple of the step, which the machine is told.
// The keyboard is not looked at.
void waitForStep(PcServices& pc, uint16_t mask) {
  const uint32_t start = pc.readTickCount();
  const uint16_t high = static_cast<uint16_t>(start >> 16);
  const uint16_t maskedLow = static_cast<uint16_t>(start) & mask;
  pc.expectTick((start & (0xFFFF0000u | mask)) + stepOf(mask));
  for (;;) {
    const uint32_t now = pc.readTickCount();
    if (static_cast<uint16_t>(now >> 16) != high) return;
    if ((static_cast<uint16_t>(now) & mask) != maskedLow) return;
  }
}

// A key that is neither a pace key nor a space, or any key but a space while
// paused: the run stops and the key stays in the buffer for the main loop.
Next stopByKey(Viewer& v) {
  v.state.scrollRequest = L::kNoScrollRequest;
  return Next::statusRedraw;
}

}  // namespace

NextOrAction autoScroll(Viewer& v, ScrollDirection direction) {
  ViewerState& s = v.state;
  PcServices& pc = v.pc;
  s.tickMask = kStartMask;
  s.scrollDirection = static_cast<uint8_t>(direction);

  for (;;) {
    // Any key would stop the run here: what its steps meet is no keyless cycle.
    s.cycleGuard.forget();
    // Key check: every Ins and Del already waiting is applied before the wait.
    bool paused = false;
    while (auto waiting = pc.checkKey()) {
      if (waiting->scanCode == scanOf(PcKey::ins)) {
        pc.readKey();
        if (s.tickMask != kFastestMask) s.tickMask = maskOf(stepOf(s.tickMask) / 2u);
      } else if (waiting->scanCode == scanOf(PcKey::del)) {
        pc.readKey();
        if (s.tickMask != kSlowestMask) s.tickMask = maskOf(stepOf(s.tickMask) * 2u);
      } else if (waiting->charCode == bytes::kSpace) {
        pc.readKey();
        paused = true;
        break;
      } else {
        return stopByKey(v);
      }
    }

    if (paused) {
      // No step while paused; only a space resumes, at the wait.
      std::optional<KeyEvent> next;
      while (!(next = pc.checkKey())) {
      }
      if (next->charCode != bytes::kSpace) return stopByKey(v);
      pc.readKey();
    }

    waitForStep(pc, s.tickMask);

    if (s.scrollDirection == static_cast<uint8_t>(ScrollDirection::forward)) {
      if (DrawResult result = lineDown(v)) return *result;
      if (s.scrollRequest != L::kNoScrollRequest && s.scrollRequest != L::kScrollRequestForward)
        return Next::statusRedraw;
    } else {
      // The top is tested after the wait, so a run that begins there waits once.
      if (s.topLine == 0) return Next::statusRedraw;
      if (DrawResult result = lineUp(v)) return *result;
      if (s.scrollRequest != L::kNoScrollRequest && s.scrollRequest != L::kScrollRequestBackward)
        return Next::statusRedraw;
    }
  }
}

}  // namespace tildeshow
