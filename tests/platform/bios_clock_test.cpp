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

TEST(BiosClock, ALongerWaitEndsAtItsTickOrAtTheReset) {
  constexpr uint64_t kDay = 86'400'000'000ULL;
  struct Case {
    uint64_t us;
    uint32_t tick;
    uint32_t reached;  // the count when the wait ends
  };
  for (const Case& c :
       {Case{0, 256, 256}, Case{12'345, 8, 8}, Case{3'600'000'000ULL, 65'800, 65'800},
        Case{0, 1, 1}, Case{54'926, 1, 2},  // passed: the next tick
        Case{kDay - 1'000'000, 0x1800FF, 0}, Case{kDay - 1'000'000, kTicksPerDay, 0}}) {
    const uint64_t wait = microsecondsToTick(c.us, c.tick);
    EXPECT_EQ(ticksAt(c.us + wait), c.reached) << c.us << " to " << c.tick;
    EXPECT_NE(ticksAt(c.us + wait - 1), c.reached) << c.us << " to " << c.tick;
  }
}

}  // namespace
}  // namespace tildeshow
