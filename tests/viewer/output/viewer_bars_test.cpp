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

// Row shows topLine + 1 in four digits: 1000 needs all four, and 10000 keeps
// its last four, as the field has no room for a fifth.
TEST(ViewerBars, TheRowFieldKeepsFourDigits) {
  std::vector<std::string> lines(10030, "");
  for (const int line : {999, 1000, 9998, 9999}) lines[static_cast<std::size_t>(line)] = "here";
  Scenario s(lines);
  s.keys(key::join({{key::ch('n')},
                    key::text("1000"),
                    {key::enter, key::down, key::ch('n')},
                    {key::backspace, key::backspace, key::backspace, key::backspace},
                    key::text("9999"),
                    {key::enter, key::down, key::up}}))
      .run();
  struct Expected {
    std::size_t frame;
    int16_t topLine;
    std::string fields;
  };
  const auto& f = s.frames();
  for (const Expected& e : {Expected{6, 999, "Row=1000,Col=001"},
                            {7, 1000, "Row=1001,Col=001"},
                            {17, 9998, "Row=9999,Col=001"},
                            {18, 9999, "Row=0000,Col=001"},
                            {19, 9998, "Row=9999,Col=001"}}) {
    ASSERT_LT(e.frame, f.size());
    EXPECT_EQ(f[e.frame].state.topLine, e.topLine) << "key read " << e.frame;
    EXPECT_EQ(frameRowText(f[e.frame], 24).substr(63), e.fields) << "key read " << e.frame;
  }
}

}  // namespace
}  // namespace tildeshow::test
