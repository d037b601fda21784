#pragma once
// The Markdown renderer's inside, shared by its files: md4c walks the
// Markdown and calls the renderer's handlers, which gather inline text
// into cells (markdown_inline.cpp), lay out blocks as prefixed and wrapped
// lines (markdown_blocks.cpp) and tables (markdown_tables.cpp), and write
// each line as markup with its characters' places (markdown_output.cpp);
// the menu of headings goes before the body at the end (markdown_menu.cpp).

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "authoring/markdown.h"
#include "authoring/md4c_library.h"
#include "authoring/source_text.h"
#include "image/image_layout.h"
#include "platform/text_screen.h"
#include "platform/utf8.h"

namespace tildeshow::rendering {

// Deep nesting leaves at least this many cells for the text itself.
inline constexpr size_t kLeastTextCells = 10;
inline constexpr size_t kCodeTabWidth = 4;  // Markdown's own tab stop
inline constexpr char32_t kHardBreak = U'\n';
inline constexpr char kLabelChars[] = "1234567890";  // F1 to F9, then F10
inline constexpr size_t kLabelCount = 10;
inline constexpr unsigned kMarkdownFlags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES;
// The characters of a line that the view shows, scrolled as far right as it goes.
inline constexpr size_t kReachedCharacters = layout::kMaxColumnOffset + kScreenColumns;

struct Cell {
  char32_t c;
  uint8_t colour;
  MarkdownPlace place;
};
using Cells = std::vector<Cell>;
using CellSpan = std::span<const Cell>;

inline std::u32string charsOf(CellSpan cells, size_t from = 0, size_t to = SIZE_MAX) {
  std::u32string s;
  to = std::min(to, cells.size());
  for (size_t i = from; i < to; ++i) s += cells[i].c;
  return s;
}

inline Cells repeated(char32_t c, size_t count, uint8_t colour) {
  return Cells(count, Cell{c, colour, {}});
}

// The first line that wrapCells (authoring/wrap.h) makes of the cells'
// characters at `width` with no indent, each a cell wide: [from, to) of them
// (markdown_wrap_cells.cpp).
std::pair<size_t, size_t> firstWrappedLine(CellSpan text, size_t width);

// Every line it makes of them, in turn, to `each`.
template <typename Each>
void forEachWrappedLine(CellSpan text, size_t width, Each each) {
  size_t from = 0;
  do {
    const auto [start, end] = firstWrappedLine(text.subspan(from), width);
    each(text.subspan(from + start, end - start));
    from += end;
    while (from < text.size() && text[from].c == U' ') ++from;
  } while (from < text.size());
}

inline std::string colourCode(uint8_t colour) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {'~', kHex[colour >> 4], kHex[colour & 0x0F]};
}

struct Container {
  bool quote = false;
  Cells marker;        // a list item's bullet or number and its space
  bool tight = false;  // a list item of a tight list
};

struct List {
  bool ordered = false;
  unsigned next = 1;
  bool tight = false;
  char delimiter = '.';
};

struct Heading {
  char label;
  unsigned level;
  Cells text;
};

// Output lines one after the other: as UTF-8, each ended by "\n", or as
// the stored bytes, each ended by CR LF.
struct Output {
  bool stored = false;
  bool keepPlaces = true;
  std::string text;
  std::vector<uint8_t> bytes;
  OutputPlaces places;
  std::vector<uint32_t> sourceLines;
  std::vector<UnshowableCharacter> unshowable;

  void startLine() {
    if (keepPlaces) places.startLine();
  }
  void add(MarkdownPlace place) {
    if (keepPlaces) places.add(place);
  }
  // `count` characters whose places follow on from `place` (where kept).
  void addRun(MarkdownPlace place, uint32_t count) {
    if (keepPlaces) places.addRun(place, count);
  }
  // Markup and other ASCII: a character a byte either way.
  void addAscii(std::string_view ascii) {
    if (stored)
      bytes.insert(bytes.end(), ascii.begin(), ascii.end());
    else
      text += ascii;
  }
  // The line's characters from `from` to `to`. A character the code page
  // lacks is told at the line's last place up to it that is the Markdown's
  // own, if any.
  void addCharacters(CellSpan line, size_t from, size_t to);
  void endLine() { addAscii(stored ? "\r\n" : "\n"); }
};

struct Table {
  std::vector<MD_ALIGN> aligns;
  std::vector<std::vector<Cells>> rows;
  size_t headRows = 0;
  // Kept from one drawn line to the next: a line's cells, and its row's
  // cells as wrapped, column by column.
  Cells line;
  std::vector<CellSpan> pieces;
  std::vector<size_t> firstPieces;
};

struct Link {
  std::string href;
  MarkdownPlace place;
  size_t textStart;
};

// The names of the anchors (<a name=...> or <a id=...>) in HTML.
std::vector<std::string_view> anchorsIn(std::string_view html);

// A heading's anchor as in-page links name it: its text in lower case,
// spaces as hyphens, other punctuation left out.
std::string anchorOf(std::string_view text);
// The anchor an in-page link names (after its "#"), as anchorOf makes them.
std::string anchorNamed(std::string_view link);

// An HTML entity as UTF-8; what is not one stays as written.
std::string decodeEntity(std::string_view entity);

// Where each byte of gathered HTML came from: html[at, next piece's at)
// stands at `source`.
struct HtmlPiece {
  size_t at;
  const char* source;
};

class Renderer {
 public:
  Renderer(std::string_view input, const MarkdownOptions& options);

  RenderedMarkdown run();

  int enterBlock(MD_BLOCKTYPE type, void* detail);
  int leaveBlock(MD_BLOCKTYPE type, void* detail);
  int enterSpan(MD_SPANTYPE type, void* detail);
  int leaveSpan(MD_SPANTYPE type);
  int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size);

 private:
  // md4c's walk over the Markdown after its front matter, calling the
  // handlers above; false, with `error` set, when it could not be made.
  bool parse(std::string& error);
  // For in-page links: the labels of the headings their anchors name, found
  // by a walk of their own before the one that renders (markdown_anchors.cpp).
  void findAnchors(const Md4c& md);

  // Inline text.
  MarkdownPlace placeAt(const char* p) const;
  // The continuation bytes of UTF-8 in the Markdown: in [from, to), and
  // before `offset`.
  size_t followersIn(size_t from, size_t to) const;
  size_t followersBefore(size_t offset) const;
  MarkdownPlace nullPlace(const char* text, const Cells& into) const;
  void appendChar(char32_t cp, uint8_t colour, MarkdownPlace place, Cells& into);
  void appendText(std::string_view text, uint8_t colour, bool verbatim, Cells& into);
  std::string decodeAttribute(const MD_ATTRIBUTE& attribute) const;
  uint8_t colour() const { return colours_.empty() ? theme_.body : colours_.back(); }
  void beginInline(uint8_t base);
  void endInline();
  Cells takeInline();
  // An in-page link's text, then the key of its heading's label if it has one.
  void endInPageLink(const Link& link);

  // HTML (markdown_html.cpp): gathered a piece at a time, then appended as
  // a reader sees it; true when something was left out. A code block's
  // text keeps its line ends (verbatim); in a paragraph they are spaces.
  void gatherHtml(std::string_view piece);
  std::vector<HtmlPiece>::const_iterator htmlPieceOf(size_t at) const;
  bool appendHtml(uint8_t colour, bool verbatim, Cells& into);
  void appendHtmlRange(size_t from, size_t to, uint8_t colour, bool verbatim, Cells& into);
  void appendAltText(size_t from, size_t to, uint8_t colour, Cells& into);
  void flushInlineHtml();

  // Blocks.
  void flushInline();
  void startBlock();
  bool inTightItem() const { return !containers_.empty() && containers_.back().tight; }
  // A list item's container, with the list's next bullet or number.
  Container itemOf(List& list);
  uint8_t headingColour(unsigned level) const;
  void pushContainer(Container container);
  void popContainer();
  size_t prefixWidth() const;
  size_t available() const { return width_ - prefixWidth(); }
  // Rules and table lines end in their own colour: they stop short of the
  // 80th cell, so that the body colour after them is still read.
  size_t ruleRoom() const { return std::min<size_t>(available(), kScreenColumns - 1); }
  void addPrefix(bool blank, Cells& line);
  void emitLine(CellSpan content, char label = 0, bool blank = false);
  // Calls `each` with every line the run wraps to (markdown_blocks.cpp).
  template <typename Each>
  void wrapRun(CellSpan run, Each each) const;
  void emitWrapped(const Cells& text, char label = 0);
  void emitHeading(unsigned level, uint8_t colour, Cells text);
  void emitCode(const Cells& text);
  void emitHtml(const Cells& text);

  // Tables: a table's rows and cells, and the table drawn when it ends;
  // false for other blocks.
  bool enterTablePart(MD_BLOCKTYPE type, void* detail);
  bool leaveTablePart(MD_BLOCKTYPE type);
  void emitTable();
  void emitTableAsLines(size_t columns);
  void emitTableBorder(const std::vector<size_t>& widths, char32_t leftEnd, char32_t middle,
                       char32_t rightEnd, char32_t fill);
  void emitTableRow(const std::vector<Cells>& row, const std::vector<size_t>& widths);

  // Output.
  void emitLineTo(Output& target, const Cells& line, char label);
  void noteReach(const Cells& line, bool labelled);

  // The menu and the result.
  Output menu(std::span<const Heading> headings);
  // A book's parts, each with its own menu, in `result` (markdown_book.cpp).
  void putBookTogether(RenderedMarkdown& result);
  // The menu's lines before the body's, in `result`.
  void putMenuFirst(RenderedMarkdown& result);
  // -t's, else the first level 1 heading's, else the front matter's title.
  std::string title();
  Cells frontMatterTitle();
  void warn(MarkdownPlace place, std::string message);

  std::string_view input_;
  const MarkdownOptions& options_;
  const Theme& theme_;
  size_t width_;
  std::vector<uint32_t> lineStarts_;  // md4c takes at most 4 GiB
  // followers_[k]: the continuation bytes before byte k * kFollowerStep, so
  // that a place is found in steps that do not grow with its line.
  static constexpr size_t kFollowerStep = 64;
  std::vector<uint32_t> followers_;
  std::string_view frontMatter_;  // its lines between the two of "---"
  std::string_view body_;         // the Markdown after it

  Output lines_;
  std::vector<TransliterationNote> notes_;
  std::vector<MarkdownWarning> warnings_;
  bool needBlank_ = false;

  std::vector<Container> containers_;
  std::vector<size_t> containerCells_;  // for each, the cells of its marks and those before
  // The containers whose marks a line has shown, from the first: a list
  // item's bullet shows once, then spaces stand under it.
  size_t shownMarkers_ = 0;
  std::vector<List> lists_;
  size_t bulletLists_ = 0;  // of lists_, the unordered ones
  std::vector<uint8_t> colours_;
  std::vector<Link> links_;
  Cells inline_;
  bool inlineActive_ = false;
  // Something left out of inline HTML where a space stood before it: the
  // space after it goes too.
  bool dropSpace_ = false;
  Cells line_;      // the line emitLine makes
  Cells verbatim_;  // a code or HTML block's text, line ends included
  bool inCode_ = false;
  bool inHtml_ = false;
  std::string html_;  // HTML gathered, of an HTML block or inline
  std::vector<HtmlPiece> htmlPieces_;
  std::vector<size_t> removedAt_;  // where in verbatim_ HTML was left out
  // The heading being read: its level, and its colour, chosen as it opens.
  unsigned headingLevel_ = 0;
  uint8_t headingColour_ = 0;
  Table table_;

  // A book: every heading with its body line, each body line's rank as a
  // cut before it and where its bytes end, and the rank the next line takes.
  struct BookHeading {
    uint32_t line;
    Heading heading;
  };
  std::vector<BookHeading> bookHeadings_;
  std::vector<CutLine> bookLines_;
  std::vector<size_t> bookLineEnds_;
  CutRank nextRank_ = CutRank::anyLine;

  std::vector<Heading> headings_;  // the labelled ones
  std::vector<size_t> headingLines_;
  std::optional<Cells> firstTopHeading_;  // the first of level 1
  // The label of each anchor that names a labelled heading.
  std::unordered_map<std::string, char> anchorLabels_;
  // Lines longer than scrolling right reaches, and where the first leaves it.
  uint32_t unreachedLines_ = 0;
  MarkdownPlace firstUnreached_;
  mutable uint64_t steps_ = 0;
};

}  // namespace tildeshow::rendering
