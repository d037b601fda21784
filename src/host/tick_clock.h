#pragma once
// The BIOS clock from the host's local time (its ticks in
// platform/bios_clock.h).

#include <cstdint>

#include "platform/bios_clock.h"

namespace tildeshow {

// The host's local time of day, in microseconds since midnight.
uint64_t localMicrosecondsSinceMidnight();
// A steady clock in milliseconds, for the key decoder.
uint64_t steadyMilliseconds();

}  // namespace tildeshow
