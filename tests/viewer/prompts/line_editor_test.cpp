// The line editor, driven through the find prompt (63 cells from column 15)
// and the go-to-line prompt (4 cells from column 19) of the running viewer.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

constexpr int kSearchColumn = 15;
constexpr int kNumberColumn = 19;
constexpr uint8_t kEmptyCell = 0x71;
constexpr uint8_t kDrawnText = 0x70;

using key::join;

const KeyEvent kFind = key::ch('f');
const KeyEvent kGoTo = key::ch('n');

const std::vector<std::string> kDocument = {"first line", "second line", "third line"};

struct EditCase {
  const char* name;
  std::vector<KeyEvent> keys;  // the prompt key, then the editing keys; no Enter
  bool lineNumber;             // the go-to-line field, else the search field
  std::string text;            // the field's text afterwards
  int cursorColumn;            // where the BIOS cursor stands on row 24
  uint8_t insertMode = 0;
};

TEST(LineEditor, EditingKeys) {
  const EditCase cases[] = {
      {"typing overwrites from the first cell", join({{kFind}, key::text("abc")}), false, "abc",
       18},
      {"Right Right c after ab",
       join({{kFind}, key::text("ab"), {key::right, key::right}, key::text("c")}), false, "ab  c",
       20},
      {"Left drops trailing spaces one by one",
       join({{kFind}, key::text("ab  "), {key::left, key::left}}), false, "ab", 17},
      {"a third Left passes b and changes nothing",
       join({{kFind}, key::text("ab  "), {key::left, key::left, key::left}}), false, "ab", 16},
      {"Left inside the text, then typing overwrites",
       join({{kFind}, key::text("abc"), {key::left}, key::text("x")}), false, "abx", 18},
      {"insert into a full field loses the last character",
       join({{kGoTo}, key::text("1234"), {key::left, key::left, key::ins}, key::text("9")}), true,
       "1293", 22, 1},
      {"insert at the last position only replaces",
       join({{kGoTo}, key::text("1234"), {key::left, key::ins}, key::text("9")}), true, "1239", 23,
       1},
      {"insert inside a short text moves the rest right",
       join({{kFind}, key::text("ac"), {key::left, key::ins}, key::text("b")}), false, "abc", 17,
       1},
      {"Ins twice is overwrite again",
       join({{kFind}, key::text("ab"), {key::left, key::ins, key::ins}, key::text("x")}), false,
       "ax", 17},
      {"a fifth character does not fit four cells", join({{kGoTo}, key::text("12345")}), true,
       "1234", 23},
      {"Right on the cell after a full field", join({{kGoTo}, key::text("1234"), {key::right}}),
       true, "1234", 23},
      {"Del pulls the rest left",
       join({{kFind}, key::text("abc"), {key::left, key::left, key::del}}), false, "ac", 16},
      {"Del after a full field changes nothing", join({{kGoTo}, key::text("1234"), {key::del}}),
       true, "1234", 23},
      {"Del at the end of the text changes nothing", join({{kFind}, key::text("ab"), {key::del}}),
       false, "ab", 17},
      {"Backspace removes the character before the cursor",
       join({{kFind}, key::text("abc"), {key::left, key::backspace}}), false, "ac", 16},
      {"Backspace and Left at the first cell do nothing",
       join({{kFind}, {key::backspace, key::left}, key::text("a")}), false, "a", 16},
      {"Home in the middle empties the field",
       join({{kFind}, key::text("abc"), {key::left, key::home}, key::text("x")}), false, "x", 16},
      {"End empties the field as Home does", join({{kFind}, key::text("abc"), {key::end}}), false,
       "", 15},
      // 0x1C, 0x1F and 0x7F are text characters; 0x1A, Tab, 0x80 and 0xFF are not.
      {"only 0x1C to 0x7F can be typed",
       join({{kFind},
             {{0x1C, 0x2B},
              {0x1A, 0x2C},
              {0x1F, 0x0C},
              key::tab,
              {0x80, 0x00},
              {0x7F, 0x0E},
              {0xFF, 0x00}}}),
       false, "\x1c\x1f\x7f", 18},
      {"keys without a rule are ignored",
       join({{kFind}, key::text("a"), {key::up, key::pgDn, key::f(1), key::altS}, key::text("b")}),
       false, "ab", 17},
      // Num Lock on: keypad 4 gives "4" with the Left scan code, keypad 5 types.
      {"scan codes come before characters",
       join({{kFind}, key::text("12"), {{'4', 0x4B}, {'5', 0x4C}}}), false, "15", 17},
      {"keypad 7 with Num Lock acts as Home",
       join({{kFind}, key::text("ab"), {{'7', 0x47}}, key::text("c")}), false, "c", 16},
      {"Ctrl+H acts as Backspace", join({{kFind}, key::text("ab"), {{0x08, 0x23}}}), false, "a",
       16},
      // Esc leaves the find prompt; the mode set there holds at go to line.
      {"insert mode is shared by the prompts and kept",
       join({{kFind, key::ins, key::esc, kGoTo},
             key::text("12"),
             {key::left, key::left},
             key::text("9")}),
       true, "912", 20, 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(kDocument);
    s.keys(c.keys).run();
    const ViewerState& st = s.state();
    if (c.lineNumber) {
      EXPECT_EQ(st.lineNumberField.text(), c.text);
      EXPECT_TRUE(st.lineNumberField.wellFormed());
    } else {
      EXPECT_EQ(st.searchField.text(), c.text);
      EXPECT_TRUE(st.searchField.wellFormed());
    }
    EXPECT_EQ(s.cursor(), (CursorPosition{24, static_cast<uint8_t>(c.cursorColumn)}));
    EXPECT_EQ(st.insertMode, c.insertMode);
  }
}

// The cells of the field from `column` on: characters and attributes.
struct Cell {
  char character;
  uint8_t attribute;
  friend bool operator==(const Cell&, const Cell&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Cell& cell) {
    return os << "'" << cell.character << "'/0x" << std::hex << int{cell.attribute} << std::dec;
  }
};
std::vector<Cell> cells(const Scenario& s, int column, int count) {
  std::vector<Cell> out;
  for (int c = column; c < column + count; ++c)
    out.push_back({static_cast<char>(s.ch(24, c)), s.attr(24, c)});
  return out;
}

TEST(LineEditor, TypedCharactersShowInTheEmptyCellColourAndRedrawnOnesDoNot) {
  struct AttributeCase {
    const char* name;
    std::vector<KeyEvent> keys;
    std::vector<Cell> expected;  // the first cells of the search field
  };
  const AttributeCase cases[] = {
      {"typed",
       join({{kFind}, key::text("ab")}),
       {{'a', kEmptyCell}, {'b', kEmptyCell}, {' ', kEmptyCell}}},
      {"after Del",
       join({{kFind}, key::text("abc"), {key::left, key::left, key::left, key::del}}),
       {{'b', kDrawnText}, {'c', kDrawnText}, {' ', kEmptyCell}}},
      {"after Backspace",
       join({{kFind}, key::text("ab"), {key::backspace}}),
       {{'a', kDrawnText}, {' ', kEmptyCell}, {' ', kEmptyCell}}},
      // The moved text is redrawn before the new character is typed over it.
      {"after an insertion",
       join({{kFind}, key::text("ac"), {key::left, key::ins}, key::text("b")}),
       {{'a', kDrawnText}, {'b', kEmptyCell}, {'c', kDrawnText}, {' ', kEmptyCell}}},
      // A search upper-cases the text; the prompt opens again showing it.
      {"on a new opening",
       join({{kFind}, key::text("ab"), {key::enter, kFind}}),
       {{'A', kDrawnText}, {'B', kDrawnText}, {' ', kEmptyCell}}},
      {"after Home",
       join({{kFind}, key::text("ab"), {key::enter, kFind, key::home}}),
       {{' ', kEmptyCell}, {' ', kEmptyCell}}},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(kDocument);
    s.keys(c.keys).run();
    EXPECT_EQ(cells(s, kSearchColumn, static_cast<int>(c.expected.size())), c.expected);
  }
}

TEST(LineEditor, ReopenedPromptPutsTheCursorOnTheFirstCharacter) {
  Scenario s(kDocument);
  s.keys(join({{kGoTo}, key::text("12"), {key::esc, kGoTo}, key::text("7"), {key::enter, kGoTo}}))
      .run();
  // "7" went nowhere (line 7 lies beyond the end) but stays in the field.
  EXPECT_EQ(s.state().lineNumberField.text(), "7");
  EXPECT_EQ(s.cursor(), (CursorPosition{24, kNumberColumn}));
  EXPECT_EQ(cells(s, kNumberColumn, 4),
            (std::vector<Cell>{
                {'7', kDrawnText}, {' ', kEmptyCell}, {' ', kEmptyCell}, {' ', kEmptyCell}}));
}

TEST(LineEditor, EscEmptiesTheFieldAndTheNextOpeningShowsItEmpty) {
  Scenario s(kDocument);
  // A first search measures its text; Esc at the next prompt keeps that length.
  s.keys(
       join({{kFind}, key::text("line"), {key::enter, kFind}, key::text("xy"), {key::esc, kFind}}))
      .run();
  const ViewerState& st = s.state();
  EXPECT_EQ(st.searchField.text(), "");
  EXPECT_TRUE(st.searchField.wellFormed());
  EXPECT_EQ(st.searchLength, 4);
  EXPECT_EQ(s.cursor(), (CursorPosition{24, kSearchColumn}));
  for (int c = kSearchColumn; c < kSearchColumn + 63; ++c) {
    EXPECT_EQ(s.ch(24, c), ' ') << "column " << c;
    EXPECT_EQ(s.attr(24, c), kEmptyCell) << "column " << c;
  }
}

TEST(LineEditor, FieldsLookTheSameInBothOutputModes) {
  // "s" switches the OutputLayer to direct video; the editor does not use it.
  const std::vector<KeyEvent> editing =
      join({{kFind}, key::text("abc"), {key::left, key::left, key::del}});
  Scenario bios(kDocument);
  bios.keys(editing).run();
  Scenario direct(kDocument);
  direct.keys(join({{key::ch('s')}, editing})).run();
  ASSERT_EQ(direct.state().directVideo, 1);
  EXPECT_EQ(direct.row(24), bios.row(24));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(direct.attr(24, c), bios.attr(24, c)) << "column " << c;
  EXPECT_EQ(direct.cursor(), bios.cursor());
  EXPECT_EQ(direct.cursor(), (CursorPosition{24, 16}));
}

}  // namespace
}  // namespace tildeshow::test
