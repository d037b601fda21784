// The guard that keeps markup from cycling without a key ever being read.

#include "viewer/viewer_state.h"

namespace tildeshow {

bool MarkupCycleGuard::admit(uint16_t position, int16_t topLine, int16_t columnOffset) {
  if (transitions >= kLimit) return false;
  for (uint8_t i = 0; i < count; ++i) {
    const Transition& t = remembered[i];
    if (t.position == position && t.topLine == topLine && t.columnOffset == columnOffset)
      return false;
  }
  remembered[next] = {position, topLine, columnOffset};
  next = static_cast<uint8_t>((next + 1) % kRemembered);
  if (count < kRemembered) ++count;
  ++transitions;
  return true;
}

void MarkupCycleGuard::forget() {
  remembered = {};
  count = 0;
  next = 0;
  transitions = 0;
}

}  // namespace tildeshow
