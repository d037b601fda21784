#pragma once
// A text too large for one image becomes a book (image/book.h): the text
// cut into parts that each fit an image, at the best place before each
// limit, and the contents that shows them.
//
// The contents: the title, one line per part (F1 to F10 for the first ten,
// "N 45", the line to go to, for the rest), and what to press. Below the
// lines the reader sees stand, a page further on, one "~/T" (home), a line
// per part that starts with its "~/X{NAME3.EXE}" (the first ten labelled
// for F1 to F10), and 23 lines of "~/T". Every move that draws those lines
// without aiming at one (PgDn, End, Down, auto-scroll) meets a "~/T" first
// and comes back to the top; a jump, a go to line or a find that lands on
// a part's line draws its command first, which runs the part, after which
// the viewer goes home as after every command.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/book.h"

namespace tildeshow {

enum class BookMode : uint8_t {
  never,         // a text too large is refused
  whenTooLarge,  // a book when the text does not fit one image
  always,        // a book even of one part
};

// Where a part may begin: a cut before a line, the better the lower.
enum class CutRank : uint8_t {
  heading,     // Markdown: a level 1 or 2 heading; a text: a form feed's new page
  subheading,  // Markdown: a lower heading; a text: a heading-like line underlined or after a rule
  block,       // Markdown: any block; a text: a line after an empty one, not indented
  afterEmpty,  // a text: a line after an empty one
  anyLine,
};

struct CutLine {
  uint32_t bytes = 0;  // with its CR LF
  CutRank rank = CutRank::anyLine;
};

// What a part holds besides its lines (a menu, labels, the colour it opens in).
struct PartExtra {
  uint64_t bytes = 0;
  uint32_t lines = 0;
};

// What every part keeps free for its end (image/book.h, partEnd): an empty
// line and the line, shorter than the screen, that says where the next
// part is.
inline constexpr uint32_t kPartEndLines = 2;
inline constexpr uint32_t kPartEndBytes = 2 + 80 + 2;

struct Cuts {
  std::vector<uint32_t> starts;  // each part's first line; empty when it cannot be cut
  // Why not: this 0-based line alone does not fit a part, or there would be
  // more than kMostBookParts.
  std::optional<uint32_t> lineTooLong;
  bool tooManyParts = false;
};

// The parts of lines[0 ... size): each as long as fits an image with its
// extra (extra(from, to) for lines [from, to)) and kPartEnd*, cut at the
// best rank among the cuts that leave the part at least half as many bytes
// as the longest that fits, the latest of them.
Cuts chooseCuts(std::span<const CutLine> lines,
                const std::function<PartExtra(uint32_t from, uint32_t to)>& extra);

// The contents' text for the parts' descriptions (code page 437: each its
// first heading or first line), laid out as image/book.h places its lines.
std::vector<uint8_t> contentsText(std::span<const uint8_t> title,
                                  const std::vector<std::vector<uint8_t>>& descriptions,
                                  std::span<const std::string> partNames);

// A prepared text's book: the contents and the parts, as images.
struct PreparedSource;
struct BookImages {
  std::vector<uint8_t> contents;
  std::vector<NamedImage> parts;  // named as the contents runs them
  BookPartNames names;
  std::string error;  // one line; empty when made
};
// `contentsFileName`: the contents' file name, which its parts' names
// follow; `notice`: the listing notice of every image (none: our own).
BookImages bookImages(const PreparedSource& prepared, std::string_view contentsFileName,
                      const std::optional<std::vector<uint8_t>>& notice);

}  // namespace tildeshow
