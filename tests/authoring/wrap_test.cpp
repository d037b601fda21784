// Wrapping: lines broken at spaces, indents kept, markup never split.

#include "authoring/wrap.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "authoring/markdown_renderer.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

std::vector<std::string> wrapped(const std::string& line, int width) {
  const std::u32string text = utf8::toCodePoints(line);
  std::vector<std::string> lines;
  for (const WrappedLine& piece : wrapLine(text, width))
    lines.push_back(
        std::string(piece.indent, ' ') +
        utf8::fromCodePoints(std::u32string_view(text).substr(piece.from, piece.to - piece.from)));
  return lines;
}

struct WrapCase {
  const char* what;
  std::string line;
  int width;
  std::vector<std::string> lines;
};

TEST(Wrap, LinesBreakAtSpacesAndMarkupStaysWhole) {
  const std::string a40(40, 'a');
  const std::string b40(40, 'b');
  const std::vector<WrapCase> cases = {
      {"short enough", "alpha beta", 20, {"alpha beta"}},
      {"exactly the width", std::string(20, 'x'), 20, {std::string(20, 'x')}},
      {"at the last space that fits",
       "alpha beta gamma delta epsilon",
       20,
       {"alpha beta gamma", "delta epsilon"}},
      {"the indent is kept",
       "    alpha beta gamma delta epsilon",
       20,
       {"    alpha beta gamma", "    delta epsilon"}},
      {"spaces at the break are dropped",
       "alpha beta     gamma delta",
       12,
       {"alpha beta", "gamma delta"}},
      {"a long word is cut at the width",
       "abcdefghijklmnopqrstuvwxyz",
       20,
       {"abcdefghijklmnopqrst", "uvwxyz"}},
      {"a colour code takes no cell",
       "~1Ealpha beta gamma~1F delta",
       16,
       {"~1Ealpha beta gamma~1F", "delta"}},
      {"markup at the break goes with its word",
       "~1Ealpha beta gamma ~1Fdelta epsilon",
       20,
       {"~1Ealpha beta gamma", "~1Fdelta epsilon"}},
      {"a cut word never splits a colour code",
       std::string(19, 'a') + "~1Ebbbb",
       20,
       {std::string(19, 'a') + "~1Eb", "bbb"}},
      {"nor a tilde from the digit it drops",
       std::string(19, 'a') + "~5x",
       20,
       {std::string(19, 'a') + "~5", "x"}},
      {"a braced command is one piece, spaces and all",
       "see ~/H{A title with spaces} and then more words",
       20,
       {"see ~/H{A title with spaces} and then more", "words"}},
      {"a doubled tilde is one cell", "~~~~~~~~~~~~~~~~~~~~ x", 12, {"~~~~~~~~~~~~~~~~~~~~ x"}},
      {"label and command markers take no cell",
       "~#1~/Tone two three four five six",
       20,
       {"~#1~/Tone two three four", "five six"}},
      {"80 columns", a40 + " " + b40, 80, {a40, b40}},
      {"markup past the 80th cell moves on",
       std::string(80, 'x') + "~1F y",
       80,
       {std::string(80, 'x'), "~1F y"}},
      {"a huge indent is kept up to half the width",
       std::string(30, ' ') + "alpha beta gamma",
       20,
       {"          alpha beta", "          gamma"}},
      {"nothing but blanks wider than the line: one empty line", std::string(100, ' '), 40, {""}},
      {"blanks after markup leave the markup", "~1F" + std::string(100, ' '), 40, {"~1F"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(wrapped(c.line, c.width), c.lines) << c.what;
  // A width below one still makes progress, a character a line.
  EXPECT_EQ(wrapped("ab c", 0), (std::vector<std::string>{"a", "b", "c"}));
}

// Random lines of words, spaces and markup: every piece fits, begins and ends
// between two pieces of markup, puts no markup past the 80th cell, and the
// pieces hold the whole line but for spaces at the breaks.
TEST(Wrap, RandomLinesKeepTheirTextAndMarkup) {
  const std::vector<std::u32string> tokens = {
      U"word",         U"a",   U"longerword", U" ", U"  ",  U"~1E", U"~~",
      U"~/H{a title}", U"~#1", U"~5",         U"~", U"~/Q", U"é",   U"x"};
  std::mt19937 random(17);
  for (int n = 0; n < 2000; ++n) {
    std::u32string line;
    const size_t count = random() % 60;
    for (size_t i = 0; i < count; ++i) line += tokens[random() % tokens.size()];
    if (!line.empty() && line.back() == U'~') line += U'x';
    const int width = 20 + static_cast<int>(random() % 61);
    std::set<size_t> boundaries;
    for (size_t at = 0; at < line.size(); at += markupUnitAt(line, at).length)
      boundaries.insert(at);
    boundaries.insert(line.size());
    std::u32string joined;
    const std::vector<WrappedLine> pieces = wrapLine(line, width);
    for (const WrappedLine& piece : pieces) {
      const std::u32string_view text =
          std::u32string_view(line).substr(piece.from, piece.to - piece.from);
      ASSERT_TRUE(boundaries.count(piece.from) && boundaries.count(piece.to))
          << utf8::fromCodePoints(line);
      ASSERT_LE(piece.indent + cellCount(text), static_cast<uint32_t>(width))
          << utf8::fromCodePoints(line);
      uint32_t cells = piece.indent;
      for (size_t at = 0; at < text.size();) {
        const MarkupUnit unit = markupUnitAt(text, at);
        // A line that needs no break comes back whole, whatever it holds.
        if (unit.cells == 0 && pieces.size() > 1) {
          ASSERT_LT(cells, 80u) << utf8::fromCodePoints(line);
        }
        cells += static_cast<uint32_t>(unit.cells);
        at += unit.length;
      }
      joined += text;
    }
    std::u32string expected = line;
    std::erase(expected, U' ');
    std::erase(joined, U' ');
    ASSERT_EQ(utf8::fromCodePoints(joined), utf8::fromCodePoints(expected)) << "width " << width;
  }
}

TEST(Wrap, CellCountReadsMarkupAsTheViewerDoes) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"plain", 5},     {"~1Fab", 2}, {"~~", 1},      {"~{x}", 3}, {"~G0", 3},
      {"~5x", 2},       {"~#", 0},    {"~#1", 0},     {"~/", 0},   {"~/Q", 0},
      {"~/H{a b}c", 1}, {"~/{a", 0},  {"~/X{dir", 0}, {"é~", 2},   {"~/Hx", 1},
  };
  for (const auto& [line, cells] : cases)
    EXPECT_EQ(cellCount(utf8::toCodePoints(line)), cells) << line;
}

TEST(Wrap, TextKeepsLinesThatFitAndNamesTheOthers) {
  const std::string text =
      "short line\r\n"
      "\tthe tab makes this line longer than twenty\n"
      "fits,\tand all\n"
      "another line that is far too long\n"
      "last";
  const WrappedText w = wrapText(text, 20);
  EXPECT_EQ(w.utf8,
            "short line\n"
            "        the tab\n"
            "        makes this\n"
            "        line longer\n"
            "        than twenty\n"
            "fits,\tand all\n"
            "another line that is\n"
            "far too long\n"
            "last\n");
  EXPECT_EQ(w.sourceLines, (std::vector<uint32_t>{1, 2, 2, 2, 2, 3, 4, 4, 5}));
  EXPECT_EQ(w.linesBroken, 2u);
  EXPECT_EQ(w.firstBrokenLine, 2u);

  const LongLines longLines = findLongLines(text, 20);
  EXPECT_EQ(longLines.count, 2u);
  EXPECT_EQ(longLines.firstLine, 2u);
  EXPECT_EQ(findLongLines("~1F" + std::string(80, 'x') + "~1F\n").count, 0u);
}

// The Markdown renderer wraps its cells where they are, by wrapCells' rule:
// every line of letters and spaces up to 12 long, at every width up to 13.
TEST(Wrap, TheRenderersCellsWrapAsWrapCellsDoes) {
  for (size_t length = 0; length <= 12; ++length) {
    for (uint32_t bits = 0; bits < (1u << length); ++bits) {
      std::u32string text;
      rendering::Cells cells;
      for (size_t i = 0; i < length; ++i) {
        text += (bits >> i & 1) ? U' ' : U'a';
        cells.push_back({text.back(), 0, {}});
      }
      for (int width = 1; width <= 13; ++width) {
        std::vector<std::pair<size_t, size_t>> expected, made;
        for (const WrappedLine& line : wrapCells(text, width, 0))
          expected.emplace_back(line.from, line.to);
        rendering::forEachWrappedLine(
            cells, static_cast<size_t>(width), [&](rendering::CellSpan line) {
              const size_t from = static_cast<size_t>(line.data() - cells.data());
              made.emplace_back(from, from + line.size());
            });
        ASSERT_EQ(made, expected) << "\"" << utf8::fromCodePoints(text) << "\" at " << width;
      }
    }
  }
}

}  // namespace
}  // namespace tildeshow
