// The BIOS clock's ticks since local midnight at 1,193,182 / 65,536 Hz.

#include "platform/bios_clock.h"

#include <gtest/gtest.h>

namespace tildeshow {
namespace {

TEST(BiosClock, TicksSinceMidnight) {
  constexpr uint64_t kSecond = 1'000'000;
  EXPECT_EQ(ticksAt(0), 0u);
  EXPECT_EQ(ticksAt(54'925), 0u);  // one tick is 54,925.4 microseconds
  EXPECT_EQ(ticksAt(54'926), 1u);
  EXPECT_EQ(ticksAt(3600 * kSecond), 65'543u);
  EXPECT_EQ(ticksAt(12 * 3600 * kSecond), 786'521u);
  // The count resets on reaching 0x1800B0, a little before the day ends.
  for (uint64_t us = 86'399 * kSecond; us < 86'400 * kSecond; us += 997)
    ASSERT_LT(ticksAt(us), kTicksPerDay);
  EXPECT_EQ(ticksAt(86'400 * kSecond - 1), 2u);
}

TEST(BiosClock, TheWaitEndsAtTheNextTick) {
  EXPECT_EQ(microsecondsToNextTick(0), 54'926u);
  EXPECT_EQ(microsecondsToNextTick(54'925), 1u);
  for (uint64_t us : {0ULL, 12'345ULL, 54'926ULL, 3'600'000'000ULL}) {
    const uint64_t wait = microsecondsToNextTick(us);
    EXPECT_EQ(ticksAt(us + wait), ticksAt(us) + 1) << us;
    EXPECT_EQ(ticksAt(us + wait - 1), ticksAt(us)) << us;
  }
}

}  // namespace
}  // namespace tildeshow
