#include "platform/bios_clock.h"

#include <algorithm>

namespace tildeshow {
namespace {
// One tick is 65,536 / 1,193,182 s: microseconds x 1,193,182 / (65,536 x 10^6).
constexpr uint64_t kTickNumerator = 1'193'182;
constexpr uint64_t kTickDenominator = 65'536ULL * 1'000'000ULL;
}  // namespace

uint32_t ticksAt(uint64_t us) {
  // A day's microseconds times the numerator stays far below 2^64.
  return static_cast<uint32_t>(us * kTickNumerator / kTickDenominator % kTicksPerDay);
}

uint64_t microsecondsToNextTick(uint64_t us) {
  const uint64_t next = us * kTickNumerator / kTickDenominator + 1;
  const uint64_t at = (next * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
  return at > us ? at - us : 1;
}

uint64_t microsecondsToTick(uint64_t us, uint32_t tick) {
  // In ticks since the day began, counted on past the reset: the count's
  // tick `tick`, or its reset.
  const uint64_t now = us * kTickNumerator / kTickDenominator;
  const uint64_t target = now - now % kTicksPerDay + std::min(tick, kTicksPerDay);
  if (target <= now + 1) return microsecondsToNextTick(us);
  return (target * kTickDenominator + kTickNumerator - 1) / kTickNumerator - us;
}

}  // namespace tildeshow
