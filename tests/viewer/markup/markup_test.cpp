// The tilde sequences and the "~/" commands as a line shows them: what the row
// shows, the colour, the flags set and how the drawing ends.
#include "viewer/markup/markup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../drawing_fixture.h"
#include "support/test_names.h"
#include "viewer/output/output.h"
#include "viewer/screen/screen.h"

namespace tildeshow::test {
namespace {
using layout::kBarAttribute;
using layout::kFirstTextRow;

constexpr uint8_t kStartAttribute = 0x1F;

std::string describe(const DrawResult& r) {
  if (!r) return "finished";
  return "stopped(kind " + std::to_string(r->kind) + ", position " +
         std::to_string(r->textPosition) + ")";
}

// Draws document line 0 on row 1 of a cleared window.
DrawResult drawFirstLine(Drawing& d) {
  clearWindowAndTitle(d.v());
  return drawDocumentLine(d.v(), 0, kFirstTextRow);
}

struct SequenceCase {
  std::string text;
  std::string shown;      // row 1
  uint8_t attribute;      // textAttribute afterwards
  int colouredFrom = -1;  // first column drawn in the new attribute, if any
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Sequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, ShowAndColour) {
  const SequenceCase& c = GetParam();
  Drawing d({c.text, "next"});
  ASSERT_EQ(d.state().textAttribute, kStartAttribute);
  const DrawResult r = drawFirstLine(d);
  EXPECT_FALSE(r) << describe(r);
  EXPECT_EQ(d.row(1), c.shown);
  EXPECT_EQ(d.state().textAttribute, c.attribute);
  for (int col = 0; col < static_cast<int>(c.shown.size()); ++col) {
    const uint8_t want =
        (c.colouredFrom >= 0 && col >= c.colouredFrom) ? c.attribute : kStartAttribute;
    EXPECT_EQ(d.attr(1, col), want) << "column " << col;
  }
  // Whatever the sequence consumed, the next line is untouched.
  EXPECT_EQ(d.row(2), "");
  drawDocumentLine(d.v(), 1, 2);
  EXPECT_EQ(d.row(2), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sequences,
    testing::Values(SequenceCase{"a~~b", "a~b", 0x1F}, SequenceCase{"~~~4Ex", "~x", 0x4E, 1},
                    SequenceCase{"~{x}", "{x}", 0x1F},
                    SequenceCase{"ab~/", "ab", 0x1F},   // the CR is the command letter
                    SequenceCase{"ab~#", "ab", 0x1F},   // the CR is the label character
                    SequenceCase{"~#1xy", "xy", 0x1F},  // a label marker shows nothing
                    SequenceCase{"~#~4E", "4E", 0x1F},  // its character may be a tilde
                    SequenceCase{"~1x", "1x", 0x1F}, SequenceCase{"~1", "1", 0x1F},
                    SequenceCase{"a~4eb", "ab", 0x4E, 1}, SequenceCase{"a~4Eb", "ab", 0x4E, 1},
                    SequenceCase{"~fA!", "!", 0xFA, 0}, SequenceCase{"~G0", "~G0", 0x1F},
                    SequenceCase{"~/~1F", "1F", 0x1F}, SequenceCase{"ab~", "ab~", 0x1F},
                    SequenceCase{"~ x", "~ x", 0x1F}, SequenceCase{"~\xB0x", "~\xB0x", 0x1F},
                    SequenceCase{"~/qx", "x", 0x1F}, SequenceCase{"~//x", "x", 0x1F},
                    SequenceCase{"~/ x", "x", 0x1F}),
    [](const testing::TestParamInfo<SequenceCase>& param) {
      return readableName(param.param.text);
    });

// What a command leaves in the state.
struct Flags {
  uint8_t textHidden = 0;
  uint8_t quitRequested = 0;
  uint8_t scrollRequest = 0;
  uint8_t pendingLabel = 0;
  uint8_t keysRestricted = 0;
  friend bool operator==(const Flags&, const Flags&) = default;
};

Flags flagsOf(const ViewerState& s) {
  return {s.textHidden, s.quitRequested, s.scrollRequest, s.pendingLabel, s.keysRestricted};
}

std::ostream& operator<<(std::ostream& os, const Flags& f) {
  return os << "hidden " << int(f.textHidden) << " quit " << int(f.quitRequested) << " scroll "
            << int(f.scrollRequest) << " label " << int(f.pendingLabel) << " keys "
            << int(f.keysRestricted);
}

struct CommandCase {
  std::string text;
  std::string shown;
  std::optional<MarkupAction::Kind> stoppedWith;
  Flags flags{};
  int runOffset = -1;  // runAction: the text position as an offset in the line
  bool startRestricted = false;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Commands : public testing::TestWithParam<CommandCase> {};

TEST_P(Commands, RowFlagsAndResult) {
  const CommandCase& c = GetParam();
  Drawing d({c.text});
  d.state().keysRestricted = c.startRestricted ? 1 : 0;
  const DrawResult r = drawFirstLine(d);
  EXPECT_EQ(d.row(1), c.shown);
  EXPECT_EQ(flagsOf(d.state()), c.flags);
  EXPECT_EQ(d.state().textAttribute, kStartAttribute);
  if (!c.stoppedWith) {
    EXPECT_FALSE(r) << describe(r);
    return;
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, *c.stoppedWith);
  if (c.runOffset >= 0) {
    EXPECT_EQ(r->textPosition, d.lineStart(0) + c.runOffset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    testing::Values(CommandCase{"a~/Ub", "a", MarkupAction::scrollUpAction},
                    CommandCase{"a~/Db", "a", MarkupAction::scrollDownAction},
                    CommandCase{"a~/Tb", "a", MarkupAction::homeAction},
                    CommandCase{"a~/X{dir}b", "a", MarkupAction::runAction, {}, 4},
                    CommandCase{"a~/Xb", "a", MarkupAction::runAction, {}, 4},
                    CommandCase{"a~/{x}b", "a", MarkupAction::searchAction},
                    CommandCase{"a~/Ob", "a", std::nullopt, {.textHidden = 0xFF}},
                    CommandCase{"a~/Ob~/Nc", "a c", std::nullopt, {}},
                    CommandCase{"a~/Qb", "ab", std::nullopt, {.quitRequested = 0xFF}},
                    CommandCase{"a~/qb", "ab", std::nullopt, {}},
                    CommandCase{"a~/Sb", "ab", std::nullopt, {.scrollRequest = 1}},
                    CommandCase{"a~/Bb", "ab", std::nullopt, {.scrollRequest = 0xFF}},
                    CommandCase{"a~/Zb", "ab", std::nullopt, {.scrollRequest = 0xFE}},
                    CommandCase{"~/S~/B", "", std::nullopt, {.scrollRequest = 0xFF}},
                    CommandCase{"~/B~/Z~/S", "", std::nullopt, {.scrollRequest = 1}},
                    CommandCase{"a~/0b", "ab", std::nullopt, {.pendingLabel = '0'}},
                    CommandCase{"~/5~/9", "", std::nullopt, {.pendingLabel = '9'}},
                    CommandCase{
                        "~/S~/5", "", std::nullopt, {.scrollRequest = 1, .pendingLabel = '5'}},
                    CommandCase{"a~/Pb", "ab", std::nullopt, {.keysRestricted = 1}},
                    CommandCase{"a~/Rb", "ab", std::nullopt, {}, -1, true},
                    CommandCase{"a~/pb", "ab", std::nullopt, {.keysRestricted = 1}, -1, true}),
    [](const testing::TestParamInfo<CommandCase>& param) {
      return readableName(param.param.text);
    });

TEST(SearchCommand, StoresTheTextAsAFieldBuffer) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::string longText(70, 'k');
  for (const Case& c : {Case{"~/{needle}tail", "needle"}, Case{"~/{}", ""},
                        Case{"~/{open to the end", "open to the end"}, Case{"~/{~4E~/D}", "~4E~/D"},
                        Case{"~/{" + longText + "}", longText.substr(0, 63)}}) {
    Drawing d({c.text});
    // An earlier, longer search text must leave nothing behind.
    for (int i = 0; i < 63; ++i) d.state().searchField.at(i) = 'z';
    const DrawResult r = drawFirstLine(d);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->kind, MarkupAction::searchAction);
    EXPECT_EQ(d.state().searchField.text(), c.stored) << c.text;
    EXPECT_TRUE(d.state().searchField.wellFormed()) << c.text;
    EXPECT_EQ(d.state().searchField.maxLength(), 63);
    EXPECT_EQ(d.state().textAttribute, kStartAttribute);
  }
}

TEST(HiddenText, KeepsCellsAndAdvancesColumns) {
  Drawing d({"XXXXXXXXXX", "~/Oa~~b~4E~/Q~/H{Shown}cd~/Nef"});
  clearWindowAndTitle(d.v());
  drawDocumentLine(d.v(), 0, 1);
  drawDocumentLine(d.v(), 1, 1);
  // Hidden cells keep what they showed, a hidden tilde takes its cell; the
  // colour code, the quit and the title act all the same.
  EXPECT_EQ(d.row(1), "XXXXXefXXX");
  EXPECT_EQ(d.row(0), "Shown");
  EXPECT_EQ(d.attr(1, 0), kStartAttribute);
  EXPECT_EQ(d.attr(1, 4), kStartAttribute);
  EXPECT_EQ(d.attr(1, 5), 0x4E);
  EXPECT_EQ(d.state().quitRequested, 0xFF);
  EXPECT_EQ(d.state().textHidden, 0);
}

TEST(TitleCommand, ReplacesTheTitleBarAtOnce) {
  const std::string longTitle = std::string(80, 'L') + "DROP";
  struct Case {
    std::string text;
    std::string titleRow;  // row 0
    std::string textRow;   // row 1
  };
  for (const Case& c : {
           Case{"ab~/H{New title}cd", "New title", "abcd"},
           Case{"~/H{}x", "", "x"},
           Case{"~/H{~1F}x", "~1F", "x"},
           Case{"~/H{" + longTitle + "}x", std::string(80, 'L'), "x"},
           Case{"~/H{open", "open", ""},
       }) {
    Drawing d({c.text, "next"});
    const DrawResult r = drawFirstLine(d);
    EXPECT_FALSE(r) << c.text;
    EXPECT_EQ(d.row(0), c.titleRow) << c.text;
    EXPECT_EQ(d.row(1), c.textRow) << c.text;
    for (int col = 0; col < 80; ++col) {
      EXPECT_EQ(d.attr(0, col), kBarAttribute);
      EXPECT_EQ(d.state().titleBuffer[col], d.machine().character(0, col)) << col;
    }
    EXPECT_EQ(d.state().textAttribute, kStartAttribute) << c.text;
    // The title stays for every later clear.
    clearWindowAndTitle(d.v());
    EXPECT_EQ(d.row(0), c.titleRow) << c.text;
  }
}

TEST(TitleCommand, WithoutBraceBlanksOnlyTheBuffer) {
  Drawing d({"a~/Hxb"}, 3, "Old title");
  clearWindowAndTitle(d.v());
  const std::string oldTitleRow = d.row(0);
  ASSERT_NE(oldTitleRow.find("Old title"), std::string::npos);
  drawDocumentLine(d.v(), 0, 1);
  EXPECT_EQ(d.row(0), oldTitleRow);  // not redrawn now
  EXPECT_EQ(d.row(1), "ab");         // the x is consumed
  for (uint8_t cell : d.state().titleBuffer) EXPECT_EQ(cell, ' ');
  clearWindowAndTitle(d.v());
  EXPECT_EQ(d.row(0), "");
}

TEST(StatusCommand, ReplacesTheHelpTextKeepingTheFields) {
  const std::string longText = std::string(63, 'S') + "DROPPED";
  struct Case {
    std::string text;
    std::string helpText;  // positions 0-62 of row 24, trailing spaces dropped
    std::string textRow;
  };
  for (const Case& c :
       {Case{"~/F{Press a key}go", "Press a key", "go"},
        Case{"~/F{" + longText + "}go", std::string(63, 'S'), "go"}, Case{"~/F{}go", "", "go"}}) {
    Drawing d({c.text});
    d.state().topLine = 4;
    d.state().columnOffset = 0;
    updateStatusLine(d.v());
    d.state().topLine = 0;  // the fields show what they last had
    const DrawResult r = drawFirstLine(d);
    EXPECT_FALSE(r);
    const std::string status = d.row(24);
    std::string help = status.substr(0, 63);
    help.erase(help.find_last_not_of(' ') + 1);
    EXPECT_EQ(help, c.helpText) << c.text;
    EXPECT_EQ(status.substr(63), "Row=0005,Col=001") << c.text;
    EXPECT_EQ(d.row(1), c.textRow) << c.text;
    for (int col = 0; col < 80; ++col) EXPECT_EQ(d.attr(24, col), kBarAttribute);
  }
}

TEST(StatusCommand, WithoutBraceShowsAtTheNextStatusDraw) {
  Drawing d({"~/F-x"});
  updateStatusLine(d.v());
  const std::string before = d.row(24);
  ASSERT_EQ(before.substr(0, 9), "Esc=Quit,");
  drawFirstLine(d);
  EXPECT_EQ(d.row(24), before);
  EXPECT_EQ(d.row(1), "x");
  updateStatusLine(d.v());
  EXPECT_EQ(d.row(24), std::string(63, ' ') + "Row=0001,Col=001");
}

TEST(WaitCommand, DropsTypedAheadKeysAndGoesOnAfterAKey) {
  Drawing d({"ab~/Wcd"});
  d.host().keys = {{key::ch('q')}, {key::esc}, {key::ch('s')}};
  d.host().later = {key::ch('s'), key::ch('z')};
  const DrawResult r = drawFirstLine(d);
  EXPECT_FALSE(r) << describe(r);
  EXPECT_EQ(d.row(1), "abcd");
  // Only the first later key was taken: "s" did not toggle the output mode.
  EXPECT_EQ(d.state().directVideo, 0);
  ASSERT_EQ(d.host().later.size(), 1u);
  EXPECT_EQ(d.host().later.front(), key::ch('z'));
  EXPECT_TRUE(d.host().keys.empty());
  // The cursor stood in the cell where drawing waited.
  ASSERT_FALSE(d.host().cursorAtWait.empty());
  EXPECT_EQ(d.host().cursorAtWait.back(), (CursorPosition{1, 2}));
}

TEST(WaitCommand, EscQuitsWithTheRestUndrawn) {
  Drawing d({"ab~/Wcd", "never"});
  d.host().keys = {{key::ch('x')}};
  d.host().later = {key::esc};
  clearWindowAndTitle(d.v());
  const DrawResult r = drawPage(d.v());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, MarkupAction::quitAction);
  EXPECT_EQ(d.row(1), "ab");
  EXPECT_EQ(d.row(2), "");
}

// The cycle guard refuses: every guarded markup acts like an unrecognised
// command, the rest do what they always do.
TEST(CycleGuard, RefusedMarkupShowsAndChangesNothing) {
  struct Case {
    std::string text;
    std::string shown;
    Flags flags;
  };
  for (const Case& c : {
           Case{"a~/Ub", "ab", {}},
           Case{"a~/Db", "ab", {}},
           Case{"a~/Tb", "ab", {}},
           Case{"a~/X{del *.*}b", "ab", {}},
           Case{"a~/Xb", "ab", {}},
           Case{"a~/{needle}b", "ab", {}},
           Case{"a~/{needle", "a", {}},
           Case{"a~/3b", "ab", {}},
           Case{"a~/Zb", "ab", {}},
           Case{"a~/Sb", "ab", {.scrollRequest = 1}},
           Case{"a~/Bb", "ab", {.scrollRequest = 0xFF}},
           Case{"a~/Qb", "ab", {.quitRequested = 0xFF}},
       }) {
    Drawing d({c.text, "next"});
    d.state().cycleGuard.transitions = MarkupCycleGuard::kLimit;
    d.state().searchField.at(0) = 'o';
    const DrawResult r = drawFirstLine(d);
    EXPECT_FALSE(r) << c.text << ": " << describe(r);
    EXPECT_EQ(d.row(1), c.shown) << c.text;
    EXPECT_EQ(flagsOf(d.state()), c.flags) << c.text;
    EXPECT_EQ(d.state().searchField.text(), "o") << c.text;
    if (c.flags.quitRequested) continue;  // no later line is drawn then
    drawDocumentLine(d.v(), 1, 2);
    EXPECT_EQ(d.row(2), "next") << c.text;
  }
}

TEST(CycleGuard, RemembersTheMarkupByItsTildeAndTheView) {
  Drawing d({"line ~/D", "x"});
  clearWindowAndTitle(d.v());
  // First pass: carried out.
  ASSERT_TRUE(drawPage(d.v()));
  // The same markup on the same view is refused.
  clearWindowAndTitle(d.v());
  EXPECT_FALSE(drawPage(d.v()));
  EXPECT_EQ(d.row(1), "line");
  EXPECT_EQ(d.row(2), "x");
  // A changed view lets it act again.
  d.state().columnOffset = 1;
  clearWindowAndTitle(d.v());
  const DrawResult r = drawPage(d.v());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, MarkupAction::scrollDownAction);
}

TEST(StartColour, OnlyAnOpeningColourCodeCounts) {
  struct Case {
    std::string firstLine;
    uint8_t attribute;
  };
  for (const Case& c : {Case{"~4Etext", 0x4E}, Case{"~0a", 0x0A}, Case{"~4xtext", 0x1F},
                        Case{"a~4E", 0x1F}, Case{"~~4E", 0x1F}, Case{"~/S", 0x1F}}) {
    Drawing d({c.firstLine, "~71"});
    applyStartColour(d.v());
    EXPECT_EQ(d.state().textAttribute, c.attribute) << c.firstLine;
  }
}

}  // namespace
}  // namespace tildeshow::test
