#pragma once
// Breaking long lines at spaces. Works on code points, one cell each: run it
// on text whose characters all have a code page 437 form (after
// transliteration), before the text becomes code page 437 bytes, so that the
// lines still match the author's lines one to one until here.
//
// Markup takes no cell and is never split: "~1E", "~#1", "~/Q",
// "~/H{...}" and the other braced commands count for nothing; "~~" and "~{"
// show one character and count one cell. A break never falls inside one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace tildeshow {

// The widths an author may wrap to: at most the screen's.
inline constexpr int kMinWrapWidth = 20;
inline constexpr int kMaxWrapWidth = kScreenColumns;

// One piece of markup or one character, as the viewer reads it from `at`.
struct MarkupUnit {
  size_t length = 1;  // code points
  int cells = 1;      // 0 or 1
};
MarkupUnit markupUnitAt(std::u32string_view line, size_t at);

// Cells the viewer uses to show a line (no line end in it; a tab counts one).
uint32_t cellCount(std::u32string_view line);

// One output line: `indent` spaces, then source[from, to).
struct WrappedLine {
  size_t from = 0;
  size_t to = 0;
  uint32_t indent = 0;
};

// Breaks one line of tilde markup into lines of at most `width` cells: at the
// last space that leaves the line short enough (the spaces at a break are
// dropped), else, for a word longer than the line, after `width` cells.
// Continuation lines keep the line's leading indent (spaces, and markup
// among them), up to half the width. Markup that would stand past the
// 80th cell, where the viewer never reads it, goes to the next line. A line
// that needs no break comes back whole, one of nothing but blanks wider than
// the width as one empty line. No tabs, no line ends in `line`.
std::vector<WrappedLine> wrapLine(std::u32string_view line, int width);

// The same for text without markup (every code point one cell, a tilde
// too), with the continuation indent given: the hanging indent of a list
// item, say. The first line has no indent of its own.
std::vector<WrappedLine> wrapCells(std::u32string_view text, int width,
                                   uint32_t continuationIndent);

struct WrappedText {
  std::string utf8;  // line ends as "\n"
  // For every output line, the 1-based input line it came from.
  std::vector<uint32_t> sourceLines;
  uint32_t linesBroken = 0;      // input lines that were longer than the width
  uint32_t firstBrokenLine = 0;  // 1-based; 0 when none was
};

// Every line of a UTF-8 text of tilde markup (LF or CR LF line ends), with
// wrapLine. Tabs in a line that is broken become spaces to every
// `tabWidth`th column first; other lines stay as they are.
WrappedText wrapText(std::string_view utf8, int width, int tabWidth = 8);

struct LongLines {
  uint32_t count = 0;
  uint32_t firstLine = 0;  // 1-based; 0 when there is none
};
// Lines of a UTF-8 text of tilde markup that are longer than `width` cells
// (tabs to every `tabWidth`th column).
LongLines findLongLines(std::string_view utf8, int width = kMaxWrapWidth, int tabWidth = 8);

}  // namespace tildeshow
