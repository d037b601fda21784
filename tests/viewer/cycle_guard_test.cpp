// The memory that keeps markup from cycling without a key being read.

#include <gtest/gtest.h>

#include "viewer/viewer_state.h"

namespace tildeshow {
namespace {

TEST(MarkupCycleGuard, RefusesARepeatOfAnyOfTheLastEightTransitions) {
  MarkupCycleGuard g;
  EXPECT_TRUE(g.admit(100, 0, 0));
  EXPECT_FALSE(g.admit(100, 0, 0));
  // The same markup with the view elsewhere is a new transition.
  EXPECT_TRUE(g.admit(100, 1, 0));
  EXPECT_TRUE(g.admit(100, 1, 20));
  EXPECT_TRUE(g.admit(101, 1, 20));
  for (uint16_t p = 200; p < 205; ++p) EXPECT_TRUE(g.admit(p, 5, 0));
  // Eight are held: (100,1,0) onwards; the very first one has been pushed out.
  EXPECT_FALSE(g.admit(100, 1, 0));
  EXPECT_FALSE(g.admit(204, 5, 0));
  EXPECT_TRUE(g.admit(100, 0, 0));
  EXPECT_FALSE(g.admit(100, 0, 0));
}

TEST(MarkupCycleGuard, StopsAfterTheLimitUntilAKeyIsRead) {
  MarkupCycleGuard g;
  for (int i = 0; i < MarkupCycleGuard::kLimit; ++i)
    ASSERT_TRUE(g.admit(static_cast<uint16_t>(i), 0, 0)) << i;
  EXPECT_FALSE(g.admit(0xFFFF, 9, 9));
  g.forget();
  // Forgotten: the count and every remembered transition.
  EXPECT_TRUE(g.admit(0xFFFF, 9, 9));
  EXPECT_TRUE(g.admit(MarkupCycleGuard::kLimit - 1, 0, 0));
}

}  // namespace
}  // namespace tildeshow
