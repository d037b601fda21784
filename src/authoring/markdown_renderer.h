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
#include <vector>

#include "authoring/markdown.h"
#include "authoring/md4c_library.h"
#include "authoring/source_text.h"
#include "authoring/wrap.h"
#include "platform/text_screen.h"
#include "platform/utf8.h"

namespace tildeshow::rendering {

// Deep nesting leaves at least this many cells for the text itself.
inline constexpr size_t kLeastTextCells = 10;
inline constexpr size_t kCodeTabWidth = 4;  // Markdown's own tab stop
inline constexpr char32_t kHardBreak = U'\n';
inline constexpr char32_t kCutMarker = U'»';
inline constexpr char kLabelChars[] = "1234567890";  // F1 to F9, then F10
inline constexpr size_t kLabelCount = 10;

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

inline Cells slice(const Cells& cells, const WrappedLine& piece) {
  return Cells(cells.begin() + static_cast<std::ptrdiff_t>(piece.from),
               cells.begin() + static_cast<std::ptrdiff_t>(piece.to));
}

inline Cells repeated(char32_t c, size_t count, uint8_t colour) {
  return Cells(count, Cell{c, colour, {}});
}

inline std::string colourCode(uint8_t colour) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {'~', kHex[colour >> 4], kHex[colour & 0x0F]};
}

struct Container {
  bool quote = false;
  Cells marker;  // a list item's bullet or number and its space
  bool markerShown = false;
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
  // Markup and other ASCII: a character a byte either way.
  void addAscii(std::string_view ascii) {
    if (stored)
      bytes.insert(bytes.end(), ascii.begin(), ascii.end());
    else
      text += ascii;
  }
  void addCharacter(char32_t c) {
    if (!stored) return utf8::append(text, c);
    const auto byte = cp437FromCodePoint(c);
    if (!byte) unshowable.push_back({{}, c});
    bytes.push_back(byte.value_or('?'));
  }
  void endLine() { addAscii(stored ? "\r\n" : "\n"); }
};

struct Table {
  std::vector<MD_ALIGN> aligns;
  std::vector<std::vector<Cells>> rows;
  size_t headRows = 0;
};

struct Link {
  std::string href;
  MarkdownPlace place;
  size_t textStart;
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
  // md4c's walk over the Markdown, calling the handlers above; false, with
  // `error` set, when it could not be made.
  bool parse(std::string& error);

  // Inline text.
  MarkdownPlace placeAt(const char* p) const;
  MarkdownPlace nullPlace(const char* text, const Cells& into) const;
  void appendChar(char32_t cp, uint8_t colour, MarkdownPlace place, Cells& into);
  void appendText(std::string_view text, uint8_t colour, bool verbatim, Cells& into);
  std::string decodeAttribute(const MD_ATTRIBUTE& attribute) const;
  uint8_t colour() const { return colours_.empty() ? theme_.body : colours_.back(); }
  void beginInline(uint8_t base);
  void endInline();
  Cells takeInline();

  // Blocks.
  void flushInline();
  void startBlock();
  bool inTightItem() const { return !containers_.empty() && containers_.back().tight; }
  // A list item's container, with the list's next bullet or number.
  Container itemOf(List& list);
  uint8_t headingColour(unsigned level) const;
  size_t prefixWidth() const;
  size_t available() const { return width_ - prefixWidth(); }
  // Rules and table lines end in their own colour: they stop short of the
  // 80th cell, so that the body colour after them is still read.
  size_t ruleRoom() const { return std::min<size_t>(available(), kScreenColumns - 1); }
  void addPrefix(bool blank, Cells& line);
  void emitLine(CellSpan content, char label = 0, bool blank = false);
  std::vector<CellSpan> wrapRun(CellSpan run) const;
  void emitWrapped(const Cells& text, char label = 0);
  void emitHeading(unsigned level, uint8_t colour, Cells text);
  void emitVerbatim(const Cells& text, bool cut);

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

  // The menu and the result.
  Output menu();
  // The menu's lines before the body's, in `result`.
  void putMenuFirst(RenderedMarkdown& result);
  std::string title() const;

  std::string_view input_;
  const MarkdownOptions& options_;
  const Theme& theme_;
  size_t width_;
  std::vector<uint32_t> lineStarts_;  // md4c takes at most 4 GiB

  Output lines_;
  std::vector<TransliterationNote> notes_;
  bool needBlank_ = false;

  std::vector<Container> containers_;
  std::vector<List> lists_;
  std::vector<uint8_t> colours_;
  std::vector<Link> links_;
  Cells inline_;
  bool inlineActive_ = false;
  Cells line_;      // the line emitLine makes
  Cells verbatim_;  // a code or HTML block's text, line ends included
  bool inCode_ = false;
  bool inHtml_ = false;
  // The heading being read: its level, and its colour, chosen as it opens.
  unsigned headingLevel_ = 0;
  uint8_t headingColour_ = 0;
  Table table_;

  std::vector<Heading> headings_;  // the labelled ones
  std::vector<size_t> headingLines_;
  std::optional<Cells> firstHeading_;
};

}  // namespace tildeshow::rendering
