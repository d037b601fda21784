#include "host/tick_clock.h"

#include <ctime>

namespace tildeshow {

uint64_t localMicrosecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 +
                           static_cast<uint64_t>(local.tm_sec % 60);
  return seconds * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

uint64_t steadyMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

}  // namespace tildeshow
