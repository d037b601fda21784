// The bars through the whole viewer: a replaced title and help text stay for
// every later redraw, while the status line's fields keep following the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"
#include "viewer/viewer.h"

namespace tildeshow::test {
namespace {
using layout::kBarAttribute;

TEST(ViewerBars, ReplacementsLastAndTheFieldsFollowTheView) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
  lines[0] = "~/H{Menu}~/F{Choose a page}first";
  Scenario s(lines, "Original");
  s.keys({key::pgDn, key::right}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 3u);
  const std::string blanks(63 - 13, ' ');
  EXPECT_EQ(frameRowText(f[0], 0), "Menu");
  EXPECT_EQ(frameRowText(f[0], 1), "first");
  EXPECT_EQ(frameRowText(f[0], 24), "Choose a page" + blanks + "Row=0001,Col=001");
  // Line 0 is no longer drawn, but what it set stays.
  EXPECT_EQ(frameRowText(f[1], 0), "Menu");
  EXPECT_EQ(frameRowText(f[1], 1), "line 23");
  EXPECT_EQ(frameRowText(f[1], 24), "Choose a page" + blanks + "Row=0024,Col=001");
  EXPECT_EQ(frameRowText(f[2], 24), "Choose a page" + blanks + "Row=0024,Col=021");
  for (int c = 0; c < kScreenColumns; ++c) {
    EXPECT_EQ(f[2].cells[static_cast<std::size_t>(c)] >> 8, kBarAttribute);
    EXPECT_EQ(f[2].cells[static_cast<std::size_t>(24 * kScreenColumns + c)] >> 8, kBarAttribute);
  }
  EXPECT_EQ(f[2].cursor, (CursorPosition{24, 79}));
}

}  // namespace
}  // namespace tildeshow::test
