#pragma once
// A document's text as its reader sees it, for every place that gives the
// words without the screen: the browser page's plain text (screen readers,
// copying, the browser's find) and the text written into a pipe. The
// markup is taken out as the viewer takes it out when it draws a line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace tildeshow {

// What becomes of text the markup hides ("~/O" up to "~/N").
struct HiddenText {
  // Left out as the screen leaves it out, a blank for each of its cells
  // (blanks at a line's end dropped); else written as any other text.
  bool blank = false;
  // With blank: the hiding also ends where a page of this many lines
  // begins, counted from the first line, as reading page by page from the
  // top shows it (every key but Up ends it).
  int pageLines = 0;
};

// The glyphs the lines show, as code page 437 bytes: "~~" and "~{" as their
// second character, colours, labels and commands with their braced texts
// gone, every line ended by one LF (CR LF, a lone CR and a lone LF alike).
std::string readerText(std::span<const uint8_t> text, HiddenText hidden = {});

// Those bytes in a character set: LF as the line end, every other byte as
// its glyph.
std::string readerTextIn(std::string_view cp437, Charset set);

}  // namespace tildeshow
