#pragma once
// The BIOS clock's arithmetic: ticks since midnight at 1,193,182 / 65,536 Hz
// (about 18.2 a second), counting 0 to 0x1800AF. Every host that reads a
// real clock turns its time of day into ticks here.

#include <cstdint>

namespace tildeshow {

inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// The tick count at a moment given in microseconds since local midnight.
uint32_t ticksAt(uint64_t microsecondsSinceMidnight);
// Microseconds from that moment to the start of the next tick (at least 1).
uint64_t microsecondsToNextTick(uint64_t microsecondsSinceMidnight);
// Microseconds from that moment to the start of `tick`, or of the count's
// reset at midnight when that comes first; at least to the next tick.
uint64_t microsecondsToTick(uint64_t microsecondsSinceMidnight, uint32_t tick);

}  // namespace tildeshow
