// Going to a line number: the prompt, the rules for 0, 1 to entryCount and
// above, and what the view shows afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

using key::join;

const KeyEvent kGoTo = key::ch('n');

// Types over whatever the field still holds, so the number entered equals the argument only if the
// field was empty or the argument covers the old text.
std::vector<KeyEvent> goTo(const std::string& number) {
  return join({{kGoTo}, key::text(number), {key::enter}});
}
// Home empties the kept text first.
std::vector<KeyEvent> goToFresh(const std::string& number) {
  return join({{kGoTo, key::home}, key::text(number), {key::enter}});
}

// "line 1" to "line 122": entryCount is 123.
std::vector<std::string> lines1To122() {
  // Line i of the text ends up at index i - 1, and one end entry after the 122 lines makes
  // entryCount 123.
  return numberedLines(122, 1);
}

std::string rowAndCol(const Scenario& s) {
  std::string out;
  for (int c = 63; c < 80; ++c) out.push_back(static_cast<char>(s.ch(24, c)));
  return out;
}

TEST(GoToLine, Rules) {
  struct GoToCase {
    const char* name;
    std::vector<KeyEvent> keys;  // all after going to line 50
    int topLine;
    std::string field;  // the text kept for the next prompt
  };
  // Every case starts from topLine 49, so an expected 49 means that the view did not move. In the
  // case with Home, that key takes the view to the top first; only then does the 8 prove that
  // Enter alone used the kept 9.
  const GoToCase cases[] = {
      {"a line in the text", {}, 49, "50"},
      {"0 goes to the top", goToFresh("0"), 0, "0"},
      {"1 goes to the top", goToFresh("1"), 0, "1"},
      {"the last line", goToFresh("122"), 121, "122"},
      {"entryCount puts the end entry on top", goToFresh("123"), 122, "123"},
      {"above entryCount changes nothing", goToFresh("124"), 49, "124"},
      {"9999 changes nothing", goToFresh("9999"), 49, "9999"},
      {"a cancelled number changes nothing", goToFresh("12a"), 49, "12a"},
      {"an empty text changes nothing", goToFresh(""), 49, ""},
      {"Esc changes nothing and empties the field", join({{kGoTo}, key::text("7"), {key::esc}}), 49,
       ""},
      {"Enter at once goes to the kept line again", join({goToFresh("9"), {key::home}, goTo("")}),
       8, "9"},
      // Overwrite mode: 5 over the kept 123 gives 523, beyond the end.
      {"typing 5 over a kept 123", join({goToFresh("123"), goTo("5")}), 122, "523"},
      {"leading spaces", goToFresh("  7"), 6, "  7"},
  };
  for (const GoToCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(lines1To122());
    s.keys(join({goTo("50"), c.keys})).run();
    EXPECT_EQ(s.state().topLine, c.topLine);
    EXPECT_EQ(s.state().lineNumberField.text(), c.field);
    EXPECT_EQ(s.state().columnOffset, 0);
    EXPECT_FALSE(s.quit());
  }
}

TEST(GoToLine, ShowsTheLineOnTheFirstTextRowAndKeepsTheHorizontalScroll) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back(std::string(20, '.') + "line " + std::to_string(i));
  Scenario s(lines);
  s.keys(join({{key::right}, goTo("50")})).run();
  EXPECT_EQ(s.state().topLine, 49);
  EXPECT_EQ(s.state().columnOffset, 20);
  EXPECT_EQ(s.rowText(1), "line 50");
  EXPECT_EQ(s.rowText(11), "line 60");
  EXPECT_EQ(s.rowText(12), "");  // fewer than 23 lines follow: not held to a full page
  EXPECT_EQ(rowAndCol(s), "Row=0050,Col=021 ");
}

TEST(GoToLine, LastLineAndEntryCount) {
  Scenario last(lines1To122());
  last.keys(goTo("122")).run();
  EXPECT_EQ(last.rowText(1), "line 122");
  EXPECT_EQ(last.rowText(2), "");

  Scenario end(lines1To122());
  // The end entry has no text of its own, so all text rows stay blank while the status line still
  // counts it as row 123.
  end.keys(goTo("123")).run();
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(end.rowText(r), "") << "row " << r;
  EXPECT_EQ(rowAndCol(end), "Row=0123,Col=001 ");
  EXPECT_EQ(end.image().strayReads(), 0u);
}

TEST(GoToLinePrompt, ShowsOnTheStatusRow) {
  Scenario s(lines1To122());
  // The second n leaves the prompt open with the kept 50 in it, and the screen is examined in that
  // state.
  s.keys(join({goTo("50"), {kGoTo}})).run();
  const Frame& start = s.frames().at(0);
  const std::string prompt = "Enter line number:";
  for (int c = 0; c < 79; ++c) {
    const bool field = c >= 19 && c <= 22;
    // The kept "50" shows drawn from the buffer.
    char expected = c < static_cast<int>(prompt.size()) ? prompt[c] : ' ';
    if (c == 19) expected = '5';
    if (c == 20) expected = '0';
    uint8_t attribute = field ? 0x71 : 0x70;
    // The two cells with the kept digits have the prompt's colour; only the unused rest of the
    // field, columns 21 and 22, shows 0x71.
    if (c == 19 || c == 20) attribute = 0x70;
    EXPECT_EQ(s.ch(24, c), expected) << "column " << c;
    EXPECT_EQ(s.attr(24, c), attribute) << "column " << c;
  }
  EXPECT_EQ(s.machine().cell(24, 79), start.cells[24 * 80 + 79]);
  // The cursor is on the first kept digit and not behind the last, which is why typing overwrites
  // from the left.
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 19}));
}

}  // namespace
}  // namespace tildeshow::test
