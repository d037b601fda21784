// Text search and label jumps: the two line matchers over real images, and
// the F, C and F1-F10 keys in the running viewer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "viewer/prompts/search.h"

namespace tildeshow::test {
namespace {

using key::join;

// The first tests call the two matchers directly on an image and check the position they return as
// a column within the line. The others feed key lists to a running viewer in a Scenario and check
// the view it ends on, the recorded frames or the screen cells. Most of those are tables of
// ViewCase that expectViews runs, each in a new Scenario, so that no search text or position leaks
// from one case to the next. A text hit puts its line on top with columnOffset 0, while a label
// jump also scrolls sideways to the marker.
const KeyEvent kFind = key::ch('f');
const KeyEvent kContinue = key::ch('c');
const KeyEvent kGoTo = key::ch('n');

std::vector<KeyEvent> find(const std::string& text) {
  return join({{kFind}, key::text(text), {key::enter}});
}
// Line numbers count from 1, so goTo("3") ends with topLine 2. The prompt keeps its last text and
// typing overwrites it, so this helper suits the first such prompt of a scenario.
std::vector<KeyEvent> goTo(const std::string& number) {
  return join({{kGoTo}, key::text(number), {key::enter}});
}

// Cells 63 to 79 of the status line, as bytes.
std::string rowAndCol(const Scenario& s) {
  // The fields take 16 cells and the loop reads 17, so the result ends with the blank of column 79
  // and the expected strings carry a trailing space.
  std::string out;
  for (int c = 63; c < 80; ++c) out.push_back(static_cast<char>(s.ch(24, c)));
  return out;
}

// The lines are encoded and read back as a whole document, so the matchers work on true line
// starts and CRs and not on a bare string.
DocumentImage readImage(const std::vector<std::string>& lines) {
  ImageReadResult read = DocumentImage::read(imageOf(lines));
  EXPECT_TRUE(read.image) << read.error;
  return std::move(*read.image);
}

// Both columns count from the start of the line under test; an empty column means that no match
// may be found.
struct MatchCase {
  const char* name;
  std::string line;
  std::string text;  // as a search stores it: a to z already upper-cased
  int startColumn;
  std::optional<int> column;
};

TEST(MatchLine, ComparesBytesWithOnlyAToZFolded) {
  const std::string long63(63, 'q');
  const std::string upper63(63, 'Q');
  // The fold is applied to the bytes of the line, since the text already comes in capitals. For
  // "aaab" and "AAB" the try at column 0 fails on its third byte and the next one begins at column
  // 1, where it succeeds; going on after the failed byte would miss it.
  const MatchCase cases[] = {
      {"capitals", "xxABCxx", "ABC", 0, 2},
      {"small letters", "xxabcxx", "ABC", 0, 2},
      {"mixed", "aBc", "ABC", 0, 0},
      {"one character", "xyz", "Z", 0, 2},
      {"from the start position on", "abc abc", "ABC", 1, 4},
      {"resumes one byte after a failed start", "aaab", "AAB", 0, 1},
      {"never spans the CR", "xab", "ABC", 0, std::nullopt},
      // The fold is a to z only: 0x7B is not 0x5B, 0x60 is not 0x40.
      {"brace is not bracket", "x[", "{", 0, std::nullopt},
      {"brace is brace", "x{", "{", 0, 1},
      {"backquote is not at", "@", "`", 0, std::nullopt},
      {"0x81 does not find 0x9A", "x\x9a", "\x81", 0, std::nullopt},
      {"0x9A does not find 0x81", "x\x81", "\x9a", 0, std::nullopt},
      {"0x81 finds 0x81", "x\x81", "\x81", 0, 1},
      {"a colour code breaks a word", "wo~1Erd", "WORD", 0, std::nullopt},
      {"a markup sequence is found as its bytes", "wo~1Erd", "~1E", 0, 2},
      {"63 characters", "x" + long63 + "x", upper63, 0, 1},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The line under test is the middle one, so its start is not position 0 and a result that
    // ignored the line start would be noticed.
    const DocumentImage doc = readImage({"line before", c.line, "line after"});
    const uint16_t start = doc.lineStart(1);
    // The span only borrows the bytes of c.text, which outlive the call because the case array
    // does. The cast is needed because the matcher takes unsigned bytes.
    const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(c.text.data()),
                                        c.text.size());
    const std::optional<uint16_t> found =
        matchLine(doc, static_cast<uint16_t>(start + c.startColumn), text);
    if (c.column) {
      ASSERT_TRUE(found);
      // The matcher returns a position in the document; subtracting the line start gives the
      // column.
      EXPECT_EQ(*found - start, *c.column);
    } else {
      EXPECT_FALSE(found) << "found at column " << (found ? *found - start : 0);
    }
  }
}

TEST(FindLabelInLine, ThreeStates) {
  struct LabelCase {
    std::string line;
    uint8_t label;
    int startColumn;
    std::optional<int> column;  // of the marker's tilde
  };
  // Tildes are paired from the left, so in "~~#1" the pair is used up and "#1" is plain text,
  // while in "~~~#1" the third tilde is free to begin a marker at column 2. In the "~#" case the
  // line ends where the label character should be, so label 1 is not found.
  const LabelCase cases[] = {
      {"~#1", '1', 0, 0},
      {"ab ~#1 cd", '1', 0, 3},
      {"~~#1", '1', 0, std::nullopt},  // a doubled tilde begins no marker
      {"~~~#1", '1', 0, 2},            // the third tilde does
      {"~#~#1", '1', 0, 2},
      {"~#2 ~#1", '1', 0, 4},
      {"~#1", '1', 1, std::nullopt},  // starting past the tilde
      {"~#", '1', 0, std::nullopt},
      {"#1 ~1", '1', 0, std::nullopt},
      {"~#0", '0', 0, 0},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The line after it holds markers for all labels used here, so a matcher that ran past the CR
    // would find one there and fail the cases that expect nothing.
    const DocumentImage doc = readImage({"x", c.line, "~#1 ~#0 ~#2"});
    const uint16_t start = doc.lineStart(1);
    const std::optional<uint16_t> found =
        findLabelInLine(doc, static_cast<uint16_t>(start + c.startColumn), c.label);
    if (c.column) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found - start, *c.column);
    } else {
      EXPECT_FALSE(found);
    }
  }
}

// The expected topLine counts from 0 and columnOffset is the horizontal scroll, both taken after
// the last key.
struct ViewCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<KeyEvent> keys;
  int topLine;
  int columnOffset;
};

// Takes a pointer pair so that tables of different length can share it. The case name goes into
// the trace, as a failure here would otherwise not tell which entry it belongs to.
void expectViews(const ViewCase* begin, const ViewCase* end) {
  for (const ViewCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    Scenario s(c->lines);
    s.keys(c->keys).run();
    EXPECT_EQ(s.state().topLine, c->topLine);
    EXPECT_EQ(s.state().columnOffset, c->columnOffset);
    // Searches look at lines 0 to entryCount - 2 only.
    EXPECT_EQ(s.image().strayReads(), 0u);
    EXPECT_FALSE(s.quit());
  }
}

TEST(Find, MovesTheViewToTheLineHoldingTheText) {
  // Exactly as long as the search field allows, so not one character may be lost between typing
  // and matching.
  const std::string text63 = std::string(30, 'k') + std::string(33, 'm');
  const ViewCase cases[] = {
      {"starts one column after columnOffset", {"needle", "needle"}, find("needle"), 1, 0},
      {"case folded on both sides", {"x", "The ABC", "abc"}, find("aBc"), 1, 0},
      {"wraps around to line 0",
       {"target", "a", "b", "c"},
       join({goTo("3"), find("target")}),
       0,
       0},
      // After Right the first step starts past the match; the wrap-around
      // takes the top line again from its first byte.
      {"wraps around to the top line's column 0",
       {"alpha", "needle", "x"},
       join({goTo("2"), {key::right}, find("needle")}),
       1,
       0},
      // columnOffset + 1 lies beyond line 0's CR; the bytes there belong to
      // line 1 and must not be taken as line 0.
      {"columnOffset beyond the top line",
       {"short", "0123456789abcdneedle"},
       join({{key::right}, find("needle")}),
       1,
       0},
      {"C goes on to the next line",
       {"word", "x", "word", "word"},
       join({find("word"), {kContinue}}),
       3,
       0},
      {"C from the last line wraps to line 0",
       {"word", "x", "word"},
       join({find("word"), {kContinue}}),
       0,
       0},
      {"F after going to line entryCount",
       {"a", "word", "b"},
       join({goTo("4"), find("word")}),
       1,
       0},
      {"a word broken by a colour code is not found", {"x", "wo~1Erd"}, find("word"), 0, 0},
      {"a markup sequence is found as its bytes", {"x", "wo~1Erd"}, find("~1e"), 1, 0},
      {"63 characters", {"x", "y" + text63 + "y"}, find(text63), 1, 0},
      {"a found line near the end is not held to a full page",
       [] {
         std::vector<std::string> lines(40, "filler");
         lines[38] = "last but one";
         return lines;
       }(),
       find("last"), 38, 0},
      {"Esc at the prompt searches nothing",
       {"x", "word"},
       join({{kFind}, key::text("word"), {key::esc}}),
       0,
       0},
      {"an empty text searches nothing", {"x", "word"}, join({{kFind, key::enter}}), 0, 0},
      {"a document without lines", {}, join({find("a"), {kContinue}}), 0, 0},
      {"C before any search does nothing", {"x", "word"}, {kContinue}, 0, 0},
      // Esc empties the field: C searches nothing until a new search starts.
      {"C after Esc at the prompt does nothing",
       {"word", "word"},
       join({find("word"), {kFind, key::esc, kContinue}}),
       1,
       0},
  };
  expectViews(std::begin(cases), std::end(cases));
}

TEST(Find, StoresTheTextUpperCasedAndCGoesOnFromIt) {
  Scenario s({"x", "The ABC", "abc", "ABC again"});
  s.keys(join({find("aBc"), {kContinue, kContinue, kContinue}})).run();
  const std::vector<Frame>& frames = s.frames();
  // frames[i] shows the viewer before it read key i: f a B c Enter C C C.
  ASSERT_GE(frames.size(), 8u);
  // Frame 5 comes after Enter and before the first C, so it shows what the prompt stored: "aBc"
  // has become "ABC".
  EXPECT_EQ(frames[5].state.searchField.text(), "ABC");
  EXPECT_EQ(frames[5].state.searchLength, 3);
  EXPECT_EQ(frames[5].state.topLine, 1);
  EXPECT_EQ(frames[6].state.topLine, 2);
  EXPECT_EQ(frames[7].state.topLine, 3);
  // The last C has no frame after it in this list, so its effect is read from the final state.
  EXPECT_EQ(s.state().topLine, 1);  // from the last line on round to line 1
  EXPECT_EQ(s.rowText(1), "The ABC");
}

TEST(Find, NothingFoundLeavesTheViewAndTheStatusLine) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back("line " + std::to_string(i) + " of the text");
  Scenario s(lines);
  // Moves the view off its starting position in both directions, so that a failed search which
  // reset either value would show.
  const std::vector<KeyEvent> before = join({goTo("5"), {key::right}});
  s.keys(join({before, find("zzz")})).run();
  EXPECT_EQ(s.state().topLine, 4);
  EXPECT_EQ(s.state().columnOffset, 20);
  // The preparation is four keys, n, 5, Enter and Right, so frame 4 is the screen just before the
  // F key is read.
  const Frame& beforeFind = s.frames().at(before.size());
  // Row 24 is compared too, which shows that the prompt is gone and the status line is back as it
  // was, attributes included.
  for (int r = 1; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      ASSERT_EQ(s.machine().cell(r, c), beforeFind.cells[static_cast<std::size_t>(r * 80 + c)])
          << "row " << r << " column " << c;
  EXPECT_EQ(rowAndCol(s), "Row=0005,Col=021 ");
}

TEST(FindPrompt, ShowsOnTheStatusRow) {
  Scenario s(std::vector<std::string>{"a", "b"});
  // The keys end with the prompt still open, so the final screen is the prompt itself.
  s.keys({kFind}).run();
  const Frame& start = s.frames().at(0);
  const std::string prompt = "Enter string:";
  for (int c = 0; c < 79; ++c) {
    const char expected = c < static_cast<int>(prompt.size()) ? prompt[c] : ' ';
    // Columns 15 to 77 are the 63 cells of the field; the two blanks before it and column 78 keep
    // the colour of the prompt.
    const bool field = c >= 15 && c <= 77;
    EXPECT_EQ(s.ch(24, c), expected) << "column " << c;
    EXPECT_EQ(s.attr(24, c), field ? 0x71 : 0x70) << "column " << c;
  }
  // Teletype output stops short of column 79, which keeps the status line's cell.
  EXPECT_EQ(s.machine().cell(24, 79), start.cells[24 * 80 + 79]);
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 15}));
}

TEST(LabelJump, MovesTheViewOntoTheMarker) {
  const ViewCase cases[] = {
      {"a doubled tilde is no marker", {"x", "~~#1 not", "y ~#1"}, {key::f(1)}, 2, 2},
      {"the marker begins at the second tilde", {"x", "~#~#1"}, {key::f(1)}, 1, 2},
      {"other labels are passed", {"~#2", "a ~#1"}, {key::f(1)}, 1, 2},
      {"F10 jumps to label 0", {"~#1", "~#0 here"}, {key::f(10)}, 1, 0},
      // The first step starts at column 1 of line 0; the wrap-around finds it.
      {"a single marker at column 0 of line 0", {"~#1 a", "b"}, {key::f(1)}, 0, 0},
      {"the same key again: later in the line", {"x", "~#1 y ~#1"}, {key::f(1), key::f(1)}, 1, 6},
      {"the same key a third time: round to the first marker",
       {"x", "~#1 y ~#1"},
       {key::f(1), key::f(1), key::f(1)},
       1,
       0},
      {"the same key again: round to line 0", {"~#1 a", "b ~#1"}, {key::f(1), key::f(1)}, 0, 0},
      {"a document without lines", {}, {key::f(1)}, 0, 0},
      {"no marker changes nothing", {"a", "b", "c"}, join({goTo("2"), {key::f(1)}}), 1, 0},
      {"after going to line entryCount", {"a", "~#5", "b"}, join({goTo("4"), {key::f(5)}}), 1, 0},
  };
  expectViews(std::begin(cases), std::end(cases));
}

TEST(LabelJump, MarkerAtColumn30ShowsCol031) {
  // The last line has one character, so at columnOffset 30 nothing of it is visible and row 2 must
  // be empty.
  Scenario s({"x", std::string(30, '.') + "~#3 here", "y"});
  s.keys({key::f(3)}).run();
  EXPECT_EQ(s.state().topLine, 1);
  EXPECT_EQ(s.state().columnOffset, 30);
  // The field counts from 1, so columnOffset 30 reads as 031.
  EXPECT_EQ(rowAndCol(s), "Row=0002,Col=031 ");
  EXPECT_EQ(s.rowText(1), " here");  // the marker takes no cell
  EXPECT_EQ(s.rowText(2), "");
}

}  // namespace
}  // namespace tildeshow::test
