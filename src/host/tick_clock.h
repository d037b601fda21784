#pragma once
// The BIOS clock from the host's local time: ticks since local midnight at
// 1,193,182 / 65,536 Hz (about 18.2 a second), counting 0 to 0x1800AF.

#include <cstdint>

namespace tildeshow {

inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// The tick count at a moment given in microseconds since local midnight.
uint32_t ticksAt(uint64_t microsecondsSinceMidnight);
// Microseconds from that moment to the start of the next tick (at least 1).
uint64_t microsecondsToNextTick(uint64_t microsecondsSinceMidnight);

// The host's local time of day, in microseconds since midnight.
uint64_t localMicrosecondsSinceMidnight();
// A steady clock in milliseconds, for the key decoder.
uint64_t steadyMilliseconds();

}  // namespace tildeshow
