#pragma once
// Markdown (CommonMark with tables, parsed by md4c) rendered into tilde
// markup: an ordinary UTF-8 source text for `tildeshow make`, with headings
// in colours by level, a menu of F1 to F10 on the first page, wrapped
// paragraphs, lists, quotes, code, tables and rules. YAML front matter is
// no part of the text; HTML shows as written but what a browser would not
// show (comments, empty anchors), and an image as its alternative text.
//
// Every output line starts and ends in the body colour: a part in another
// colour sets it at its first cell and sets the body colour back after its
// last, on every line it covers. So a line shows its colours whatever was
// drawn before it (a jump, PgUp, a scroll upwards). The text begins with the
// body colour's code, which the viewer takes as the opening colour.
//
// Characters without a code page 437 form are transliterated as they are
// rendered (transliterate.h), so every output character is one cell and the
// output converts without refusal; each such place is noted with its line and
// column in the Markdown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/book.h"
#include "authoring/theme.h"
#include "authoring/transliterate.h"

namespace tildeshow {

struct MarkdownOptions {
  int width = 80;  // 20 to 80: paragraphs, tables and rules fit in it
  Theme theme;     // the colours
  // Given: used as it is; else the first level 1 heading's text, else the
  // front matter's title, else none.
  std::optional<std::string> title;
  // The output as an image stores it (RenderedMarkdown::stored) rather than
  // as UTF-8 (source), so that a document is made without both at once.
  bool stored = false;
  // Whether every output character's place is kept (placeOf): not needed
  // unless a character of the output has to be traced to the Markdown.
  bool places = true;
  // Cut into the parts of a book (authoring/book.h), at its level 1 and 2
  // headings where it can: every part opens with the opening colour and a
  // menu of its own first ten, which its labels reach. Links within the
  // document show their text alone. Only with `stored`.
  bool book = false;
};

// A place in the Markdown; 1-based, 0 where there is none.
struct MarkdownPlace {
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(const MarkdownPlace&, const MarkdownPlace&) = default;
};

// Where each output character came from, kept as runs rather than one place
// per character: character k of a run stands at its place's line and column
// plus k - held (plus nothing while k <= held: a colour code takes the place
// of the character it colours); a run whose place has no line holds
// characters the renderer made.
class OutputPlaces {
 public:
  void startLine();
  // The current line's next character.
  void add(MarkdownPlace place);
  // The next `count` (at least 1): the first at `place`, each after it a
  // column further on its line (or all with no line).
  void addRun(MarkdownPlace place, uint32_t count);
  // `count` characters the renderer made, before every other of line 1.
  void openFirstLine(uint32_t count);
  // Puts `lines` before every line of these.
  void prepend(const OutputPlaces& lines);
  // The place of the character at a 1-based line and column (past the
  // line's end: its last), or of the nearest one before it on its line
  // that the renderer did not make; none when there is none.
  MarkdownPlace at(uint32_t line, uint32_t column) const;

 private:
  struct Run {
    uint32_t column;  // of the run's first character, 1-based
    MarkdownPlace place;
    uint32_t held;
  };
  std::vector<Run> runs_;
  std::vector<uint32_t> firstRun_;   // for every line, the index of its first run
  std::vector<uint32_t> lineChars_;  // for every line, its characters
};

// Something the Markdown asks for that the document cannot quite give.
struct MarkdownWarning {
  MarkdownPlace place;
  std::string message;
};

// A character of the output that code page 437 does not have.
struct UnshowableCharacter {
  MarkdownPlace place;  // as placeOf gives it
  char32_t codePoint;
};

struct RenderedMarkdown {
  std::string source;  // tilde markup, UTF-8, every line ending in "\n"
  // With MarkdownOptions::stored, in place of `source`: the same as code
  // page 437 bytes, every line ending in CR LF; a character the code page
  // lacks is "?" and listed here, in output order.
  std::vector<uint8_t> stored;
  std::vector<UnshowableCharacter> unshowable;
  std::string title;  // UTF-8, at most 80 characters, all with code page 437 forms
  // For every output line, the Markdown line it shows (the first one, when
  // it shows several; a menu entry, its heading's line); 0 for lines the
  // renderer made (rules, blank lines, table borders).
  std::vector<uint32_t> sourceLines;
  // Characters that were transliterated or replaced, at their Markdown places.
  std::vector<TransliterationNote> notes;
  std::vector<MarkdownWarning> warnings;
  // The output lines of the F1 to F10 labels' headings, 0-based, in label
  // order (F1 first).
  std::vector<uint32_t> labelLines;
  std::string error;  // the parser's failure; empty on success
  // A book: each part's first output line, and its first heading (of level
  // 1 or 2 where it has one) in code page 437; or why it could not be cut,
  // at its line in the Markdown.
  std::vector<uint32_t> partLines;
  std::vector<std::vector<uint8_t>> partHeadings;
  std::optional<uint32_t> lineTooLong;
  bool tooManyParts = false;
  // A book's output line k holds body line bodyLines[k] (-1: a line of its
  // menu), its characters from column bodyShift[k] + 1 on.
  std::vector<int32_t> bodyLines;
  std::vector<uint8_t> bodyShift;
  // What rendering cost, in steps of the renderer's own loops: bytes looked
  // at to find a place in the Markdown, containers passed for a line's
  // marks, cells written. The tests hold it to the size of the Markdown.
  uint64_t steps = 0;

  // Where a character of the output came from: `line` and `column` are
  // 1-based, the column counting the characters of the output line, markup
  // included (as the source reader counts). A character the renderer made
  // answers with the nearest Markdown character before it on its line, or
  // with the line alone.
  MarkdownPlace placeOf(uint32_t line, uint32_t column) const;

  // For placeOf: every output character's place.
  OutputPlaces places;
};

RenderedMarkdown renderMarkdown(std::string_view markdown, const MarkdownOptions& options = {});

}  // namespace tildeshow
