// Moving the view: the navigation keys and the one-row scrolls.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "loop_helpers.h"

namespace tildeshow::test {
namespace {

// Feeds scripted keys to a Scenario over numbered documents and checks where the view lands and
// what was drawn on the way. A frame is captured at each key read and once more when the script
// runs out, so f[i] shows the result of the first i keys. Text fills rows 1 to 23, so the last
// full page starts at the line count minus 23. Comparing changeCount between frames tells a redraw
// that looks the same from no drawing at all.
std::vector<KeyEvent> repeat(KeyEvent k, int n) {
  return std::vector<KeyEvent>(static_cast<std::size_t>(n), k);
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string fourDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", value % 10000);
  return text;
}
// The Col field has room for three digits: columnOffset 1020 is column 1021, expected as "021".
std::string threeDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", value % 1000);
  return text;
}

// 122 numbered lines, with a label at column 7 of line 50 and one at column
// 1030 of line 60, so that a jump can leave columnOffset off the 20-column grid.
std::vector<std::string> longDocument() {
  std::vector<std::string> lines = numberedLines(122);
  lines[50] = "line 50~#1";
  // 1030 lies past 1020, the largest offset that Right reaches by itself, so Right after this jump
  // brings the view back to 1020.
  lines[60] = std::string(1030, 'x') + "~#2";
  return lines;
}

TEST(Navigation, KeysMoveTheViewAsTheTableSays) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<KeyEvent> keys;
    int16_t topLine;
    int16_t columnOffset;
    // No value means unchecked, while an empty string demands a blank row, as for the document
    // with no lines.
    std::optional<std::string> lastRow;  // row 23, when it matters
  };
  const std::vector<std::string> doc = longDocument();
  // With 122 lines the last full page starts at 122 - 23 = 99: four PgDn reach 92, the fifth would
  // reach 115 and stops at 99. Up to 23 lines the limit is 0; with 24 it is 1, so Down moves once.
  // Right adds 20 a key, up to 51 * 20 = 1020.
  const std::vector<Case> cases = {
      {"PgDn", doc, {key::pgDn}, 23, 0, {}},
      {"PgDn x2", doc, repeat(key::pgDn, 2), 46, 0, {}},
      {"PgDn x3", doc, repeat(key::pgDn, 3), 69, 0, {}},
      {"PgDn x4", doc, repeat(key::pgDn, 4), 92, 0, {}},
      {"PgDn x5 reaches the last full page", doc, repeat(key::pgDn, 5), 99, 0, "line 121"},
      {"PgDn x6 stays", doc, repeat(key::pgDn, 6), 99, 0, "line 121"},
      {"End", doc, {key::end}, 99, 0, "line 121"},
      {"End then PgUp", doc, {key::end, key::pgUp}, 76, 0, {}},
      {"PgUp from line 10", doc, repeat(key::down, 10) + std::vector{key::pgUp}, 0, 0, {}},
      {"End then Home", doc, {key::end, key::right, key::home}, 0, 0, "line 22"},
      {"51 Rights", doc, repeat(key::right, 51), 0, 1020, {}},
      {"52 Rights", doc, repeat(key::right, 52), 0, 1020, {}},
      {"Right then Left", doc, {key::right, key::right, key::left}, 0, 20, {}},
      {"Left at 0", doc, {key::left}, 0, 0, {}},
      {"Left from a label at column 7", doc, {key::f(1), key::left}, 50, 0, {}},
      {"Right from a label at column 1030", doc, {key::f(2), key::right}, 60, 1020, {}},
      {"End after a label jump", doc, {key::f(1), key::end}, 99, 0, "line 121"},
      {"Down and Up", doc, repeat(key::down, 5) + repeat(key::up, 2), 3, 0, {}},
      {"22 lines: End", numberedLines(22), {key::end}, 0, 0, {}},
      {"23 lines: End", numberedLines(23), {key::end}, 0, 0, "line 22"},
      {"23 lines: PgDn", numberedLines(23), {key::pgDn}, 0, 0, "line 22"},
      {"23 lines: Down", numberedLines(23), {key::down}, 0, 0, "line 22"},
      {"24 lines: Down moves once", numberedLines(24), {key::down}, 1, 0, "line 23"},
      {"24 lines: and not again", numberedLines(24), repeat(key::down, 3), 1, 0, "line 23"},
      {"24 lines: End", numberedLines(24), {key::end}, 1, 0, "line 23"},
      {"25 lines: End", numberedLines(25), {key::end}, 2, 0, "line 24"},
      {"25 lines: PgDn", numberedLines(25), {key::pgDn}, 2, 0, "line 24"},
      {"25 lines: PgDn then PgUp", numberedLines(25), {key::pgDn, key::pgUp}, 0, 0, "line 22"},
      {"no lines at all: End, Down", {}, {key::end, key::down, key::pgDn}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.lines);
    s.keys(c.keys).run();
    ASSERT_EQ(s.frames().size(), c.keys.size() + 1);
    EXPECT_EQ(s.state().topLine, c.topLine);
    EXPECT_EQ(s.state().columnOffset, c.columnOffset);
    EXPECT_EQ(cellsAt(s, 24, 67, 4), fourDigits(c.topLine + 1));
    EXPECT_EQ(cellsAt(s, 24, 76, 3), threeDigits(c.columnOffset + 1));
    if (c.columnOffset == 0 && c.topLine < static_cast<int>(c.lines.size())) {
      const std::string& top = c.lines[static_cast<std::size_t>(c.topLine)];
      if (top.find('~') == std::string::npos) {
        EXPECT_EQ(s.rowText(1), top);
      }
    }
    if (c.lastRow) {
      EXPECT_EQ(s.rowText(23), *c.lastRow);
    }
  }
}

TEST(Navigation, UpAndPgUpAtTheTopDrawNothing) {
  Scenario s(numberedLines(60));
  s.keys({key::up, key::pgUp, key::down, key::up, key::up, key::pgUp}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[1].changeCount, f[0].changeCount);
  EXPECT_EQ(f[2].changeCount, f[0].changeCount);
  // Down and Up draw; the Up and PgUp after them, at line 0 again, do not.
  EXPECT_GT(f[4].changeCount, f[2].changeCount);
  EXPECT_EQ(f[5].changeCount, f[4].changeCount);
  EXPECT_EQ(f[6].changeCount, f[4].changeCount);
  EXPECT_TRUE(sameRows(f[0], f[6], 0, 24));
}

TEST(Navigation, DownAtTheEndRedrawsOnlyTheStatusLine) {
  // The colour code on line 25 is met first by End's page: a full redraw
  // after it would clear and draw the rows above it in 0x2A.
  std::vector<std::string> lines = numberedLines(30);
  lines[25] = "~2Aline 25";
  Scenario s(lines);
  s.keys({key::end, key::down}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].state.topLine, 7);
  EXPECT_EQ(f[2].state.topLine, 7);
  EXPECT_EQ(frameAttr(f[2], 1, 0), 0x1F);
  EXPECT_EQ(frameAttr(f[2], 19, 0), 0x2A);
  EXPECT_TRUE(sameRows(f[1], f[2], 0, 24));
  EXPECT_GT(f[2].changeCount, f[1].changeCount) << "the status line is drawn again";
}

TEST(Navigation, DownDrawsOnlyTheIncomingLineWithItsColours) {
  std::vector<std::string> lines = numberedLines(40);
  lines[23] = "ab~4Ecd";
  Scenario s(lines);
  s.keys({key::down, key::down}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(frameRowText(f[1], 23), "abcd");
  EXPECT_EQ(frameAttr(f[1], 23, 1), 0x1F);
  EXPECT_EQ(frameAttr(f[1], 23, 2), 0x4E);
  EXPECT_EQ(frameAttr(f[1], 23, 3), 0x4E);
  EXPECT_EQ(f[1].state.textAttribute, 0x4E);
  EXPECT_EQ(frameRowText(f[1], 1), "line 1");
  // The next line comes in coloured; the rows already shown keep their colours.
  EXPECT_EQ(frameRowText(f[2], 23), "line 24");
  EXPECT_EQ(frameAttr(f[2], 23, 0), 0x4E);
  EXPECT_EQ(frameRowText(f[2], 22), "abcd");
  EXPECT_EQ(frameAttr(f[2], 22, 0), 0x1F);
  EXPECT_EQ(frameAttr(f[2], 22, 2), 0x4E);
  // Rows 22 and 23 are left out: they hold the two lines scrolled in, which carry 0x4E.
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(frameAttr(f[2], r, 0), 0x1F) << "row " << r;
  EXPECT_EQ(frameRowText(f[2], 1), "line 2");
  EXPECT_EQ(cellsAt(s, 24, 67, 4), "0003");
}

TEST(Navigation, UpDrawsTheNewTopLineOnRowOne) {
  Scenario s(numberedLines(60));
  s.keys({key::pgDn, key::up}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(frameRowText(f[2], 1), "line 22");
  EXPECT_EQ(frameRowText(f[2], 2), "line 23");
  EXPECT_EQ(frameRowText(f[2], 23), "line 44");
  EXPECT_EQ(f[2].state.topLine, 22);
  EXPECT_EQ(cellsAt(s, 24, 67, 4), "0023");
}

TEST(Navigation, ScrolledLinesSkipColumnOffsetBytes) {
  std::vector<std::string> lines = numberedLines(40);
  // Right sets columnOffset to 20: of these 25 letters "uvwxy" remains, and the next line, exactly
  // 20 bytes long, leaves nothing.
  lines[23] = "abcdefghijklmnopqrstuvwxy";
  lines[24] = "twenty bytes exactly";
  Scenario s(lines);
  s.keys({key::right, key::down, key::down}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(frameRowText(f[2], 23), "uvwxy");
  EXPECT_EQ(frameRowText(f[3], 23), "");
  EXPECT_EQ(frameRowText(f[3], 22), "uvwxy");
}

TEST(Navigation, FromBeyondTheLastFullPage) {
  // Go to line leaves the view past the last full page.
  Scenario s(numberedLines(122));
  // The prompt's keys are captured too: n, three digits and Enter make f[5] the first frame after
  // the jump.
  s.keys(std::vector{key::ch('n')} + key::text("122") +
         std::vector{key::enter, key::down, key::up, key::up, key::pgUp, key::pgDn})
      .run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 11u);
  const Frame& atLast = f[5];
  EXPECT_EQ(atLast.state.topLine, 121);
  EXPECT_EQ(frameRowText(atLast, 1), "line 121");
  EXPECT_EQ(frameRowText(atLast, 2), "");
  // Down cannot move: only the status line is drawn again.
  EXPECT_EQ(f[6].state.topLine, 121);
  EXPECT_TRUE(sameRows(atLast, f[6], 0, 24));
  // Up goes back one line at a time, each drawn on row 1.
  EXPECT_EQ(f[7].state.topLine, 120);
  EXPECT_EQ(frameRowText(f[7], 1), "line 120");
  EXPECT_EQ(frameRowText(f[7], 2), "line 121");
  EXPECT_EQ(frameRowText(f[7], 3), "");
  EXPECT_EQ(f[8].state.topLine, 119);
  EXPECT_EQ(frameRowText(f[8], 1), "line 119");
  EXPECT_EQ(frameRowText(f[8], 3), "line 121");
  // 119 - 23 = 96; a PgDn from there would give 119 again, past the limit of 99.
  EXPECT_EQ(f[9].state.topLine, 96) << "PgUp goes back 23 lines";
  EXPECT_EQ(f[10].state.topLine, 99) << "PgDn clamps to the last full page";
}

TEST(Navigation, OnlyHomeAppliesTheOpeningColourAgain) {
  std::vector<std::string> lines = numberedLines(60);
  lines[0] = "~4Eopening";
  lines[20] = "~2Atwenty";
  Scenario s(lines);
  s.keys({key::end, key::home, key::pgDn, key::pgUp}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 5u);
  // Column 79 of row 1 is never written by a line: it shows the clear's colour.
  EXPECT_EQ(frameAttr(f[0], 1, 79), 0x4E);
  EXPECT_EQ(frameRowText(f[0], 1), "opening");
  EXPECT_EQ(frameAttr(f[1], 1, 79), 0x2A) << "End keeps the colour last drawn";
  EXPECT_EQ(frameAttr(f[2], 1, 79), 0x4E) << "Home";
  EXPECT_EQ(frameAttr(f[3], 1, 79), 0x2A) << "PgDn";
  EXPECT_EQ(f[4].state.topLine, 0);
  EXPECT_EQ(frameAttr(f[4], 1, 79), 0x2A) << "PgUp to line 0";
}

}  // namespace
}  // namespace tildeshow::test
