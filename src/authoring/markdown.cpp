#include "authoring/markdown.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <unordered_map>

#include "authoring/md4c_library.h"
#include "authoring/source_text.h"
#include "authoring/wrap.h"
#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

// Deep nesting leaves at least this many cells for the text itself.
constexpr size_t kLeastTextCells = 10;
constexpr size_t kCodeTabWidth = 4;  // Markdown's own tab stop
constexpr char32_t kHardBreak = U'\n';
constexpr char32_t kCutMarker = U'»';
constexpr char kLabelChars[] = "1234567890";  // F1 to F9, then F10
constexpr size_t kLabelCount = 10;

struct Cell {
  char32_t c;
  uint8_t colour;
  MarkdownPlace place;
};
using Cells = std::vector<Cell>;
using CellSpan = std::span<const Cell>;

std::u32string charsOf(CellSpan cells, size_t from = 0, size_t to = SIZE_MAX) {
  std::u32string s;
  to = std::min(to, cells.size());
  for (size_t i = from; i < to; ++i) s += cells[i].c;
  return s;
}

Cells slice(const Cells& cells, const WrappedLine& piece) {
  return Cells(cells.begin() + static_cast<std::ptrdiff_t>(piece.from),
               cells.begin() + static_cast<std::ptrdiff_t>(piece.to));
}

Cells repeated(char32_t c, size_t count, uint8_t colour) {
  return Cells(count, Cell{c, colour, {}});
}

std::string colourCode(uint8_t colour) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {'~', kHex[colour >> 4], kHex[colour & 0x0F]};
}

// An HTML entity as UTF-8, by md4c's own HTML renderer, which knows every
// named entity; what it does not know stays as written.
std::string decodeEntity(std::string_view entity) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> cache;
  const std::lock_guard lock(mutex);
  const std::string key(entity);
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  std::string html, error;
  const Md4c* md = md4c(error);
  if (md == nullptr) return key;
  md->html(
      entity.data(), static_cast<MD_SIZE>(entity.size()),
      [](const MD_CHAR* text, MD_SIZE size, void* out) {
        static_cast<std::string*>(out)->append(text, size);
      },
      &html, 0, 0);
  // "<p>X</p>\n", with X escaped for HTML.
  std::string decoded = key;
  const size_t open = html.find("<p>");
  const size_t close = html.rfind("</p>");
  if (open != std::string::npos && close != std::string::npos && close > open) {
    const std::string_view body = std::string_view(html).substr(open + 3, close - open - 3);
    decoded.clear();
    for (size_t i = 0; i < body.size(); ++i) {
      bool replaced = false;
      for (const auto& [escape, plain] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'},
                                          std::pair{"&gt;", '>'}, std::pair{"&quot;", '"'}}) {
        if (body.substr(i).starts_with(escape)) {
          decoded += plain;
          i += std::string_view(escape).size() - 1;
          replaced = true;
          break;
        }
      }
      if (!replaced) decoded += body[i];
    }
  }
  return cache.emplace(key, decoded).first->second;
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
  Renderer(std::string_view input, const MarkdownOptions& options)
      : input_(input),
        options_(options),
        theme_(options.theme),
        width_(static_cast<size_t>(std::clamp(options.width, kMinWrapWidth, kMaxWrapWidth))) {
    lineStarts_.push_back(0);
    for (size_t i = 0; i < input_.size(); ++i)
      if (input_[i] == '\n') lineStarts_.push_back(static_cast<uint32_t>(i + 1));
    lines_.stored = options.stored;
    lines_.keepPlaces = options.places;
    // Prose makes about as many bytes as it has; room for a quarter more
    // spares the copies of a growing buffer (pages never written cost nothing).
    const size_t room = input_.size() + input_.size() / 4 + 256;
    if (options.stored)
      lines_.bytes.reserve(room);
    else
      lines_.text.reserve(room);
  }

  RenderedMarkdown run();

  int enterBlock(MD_BLOCKTYPE type, void* detail);
  int leaveBlock(MD_BLOCKTYPE type, void* detail);
  int enterSpan(MD_SPANTYPE type, void* detail);
  int leaveSpan(MD_SPANTYPE type);
  int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size);

 private:
  MarkdownPlace placeAt(const char* p) const;
  MarkdownPlace nullPlace(const char* text, const Cells& into) const;
  void appendChar(char32_t cp, uint8_t colour, MarkdownPlace place, Cells& into);
  void appendText(std::string_view text, uint8_t colour, bool verbatim, Cells& into);
  std::string decodeAttribute(const MD_ATTRIBUTE& attribute) const;
  uint8_t colour() const { return colours_.empty() ? theme_.body : colours_.back(); }
  void beginInline(uint8_t base);
  void endInline();
  Cells takeInline();
  void flushInline();
  void startBlock();
  bool inTightItem() const { return !containers_.empty() && containers_.back().tight; }
  size_t prefixWidth() const;
  size_t available() const { return width_ - prefixWidth(); }
  // Rules and table lines end in their own colour: they stop short of the
  // 80th cell, so that the body colour after them is still read.
  size_t ruleRoom() const { return std::min<size_t>(available(), kScreenColumns - 1); }
  void addPrefix(bool blank, Cells& line);
  void emitLine(CellSpan content, char label = 0, bool blank = false);
  void emitLineTo(Output& target, const Cells& line, char label);
  std::vector<CellSpan> wrapRun(CellSpan run) const;
  void emitWrapped(const Cells& text, char label = 0);
  void emitHeading(unsigned level, Cells text);
  void emitVerbatim(const Cells& text, bool cut);
  void emitTable();
  Output menu();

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
  unsigned headingLevel_ = 0;
  Table table_;

  std::vector<Heading> headings_;  // the labelled ones
  std::vector<size_t> headingLines_;
  std::optional<Cells> firstHeading_;
};

MarkdownPlace Renderer::placeAt(const char* p) const {
  if (p < input_.data() || p >= input_.data() + input_.size()) return {};
  const size_t offset = static_cast<size_t>(p - input_.data());
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const size_t line = static_cast<size_t>(after - lineStarts_.begin());
  uint32_t column = 1;
  for (size_t i = lineStarts_[line - 1]; i < offset; ++i)
    if ((static_cast<uint8_t>(input_[i]) & 0xC0) != 0x80) ++column;
  return {static_cast<uint32_t>(line), column};
}

// md4c does not always point into the Markdown for a NUL: then it stands
// just after the character before it.
MarkdownPlace Renderer::nullPlace(const char* text, const Cells& into) const {
  const MarkdownPlace place = placeAt(text);
  if (place.line != 0 || into.empty() || into.back().place.line == 0) return place;
  return {into.back().place.line, into.back().place.column + 1};
}

void Renderer::appendChar(char32_t cp, uint8_t colour, MarkdownPlace place, Cells& into) {
  // What the code page has stands as it is (transliterate() would say so
  // too, at the cost of a lookup under its lock).
  if ((cp >= 0x20 && cp < 0x7F) || cp437FromCodePoint(cp)) {
    into.push_back({cp, colour, place});
    return;
  }
  const Transliteration t = transliterate(cp);
  notes_.push_back({place.line, place.column, cp, t.form, t.cp437});
  for (char byte : t.cp437) {
    const uint8_t b = static_cast<uint8_t>(byte);
    into.push_back({b >= 0x20 && b < 0x7F ? char32_t{b} : kCp437Glyphs[b], colour, place});
  }
}

// verbatim: line ends and tabs are kept (code and HTML blocks); otherwise a
// line end or a tab is a space.
void Renderer::appendText(std::string_view text, uint8_t colour, bool verbatim, Cells& into) {
  MarkdownPlace place = placeAt(text.data());
  for (size_t at = 0; at < text.size();) {
    utf8::Decoded c = utf8::decode(text, at);
    if (c.length == 0) c = {0xFFFD, 1};
    at += static_cast<size_t>(c.length);
    // md4c reports a NUL as text of its own (and in code blocks sends it
    // along in the text too).
    if (c.codePoint == U'\r' || c.codePoint == 0) continue;
    if (c.codePoint == U'\n' || c.codePoint == U'\t') {
      into.push_back({verbatim ? c.codePoint : U' ', colour, place});
    } else {
      appendChar(c.codePoint, colour, place, into);
    }
    if (place.line == 0) continue;
    if (c.codePoint == U'\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
}

std::string Renderer::decodeAttribute(const MD_ATTRIBUTE& attribute) const {
  std::string out;
  for (size_t i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET from = attribute.substr_offsets[i];
    const MD_OFFSET to = attribute.substr_offsets[i + 1];
    const std::string_view piece(attribute.text + from, to - from);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_ENTITY:
        out += decodeEntity(piece);
        break;
      case MD_TEXT_NULLCHAR:
        utf8::append(out, 0xFFFD);
        break;
      default:
        out += piece;
    }
  }
  return out;
}

void Renderer::beginInline(uint8_t base) {
  inline_.clear();
  colours_.assign(1, base);
  inlineActive_ = true;
}

void Renderer::endInline() {
  inlineActive_ = false;
  colours_.clear();
  links_.clear();
}

Cells Renderer::takeInline() {
  endInline();
  return std::move(inline_);
}

// Text of a tight list item comes without a paragraph around it; it ends
// where the item's next block begins, or with the item.
void Renderer::flushInline() {
  if (!inlineActive_) return;
  // Written out where it is, so that its buffer serves the next text too.
  endInline();
  emitWrapped(inline_);
  inline_.clear();
}

void Renderer::startBlock() {
  if (needBlank_ && !lines_.sourceLines.empty()) emitLine({}, 0, true);
  needBlank_ = false;
}

size_t Renderer::prefixWidth() const {
  size_t cells = 0;
  for (const Container& c : containers_) cells += c.quote ? 2 : c.marker.size();
  return std::min(cells, width_ - kLeastTextCells);
}

// The containers' marks before a line's text, in `p`.
void Renderer::addPrefix(bool blank, Cells& p) {
  for (Container& c : containers_) {
    if (c.quote) {
      p.push_back({U'│', theme_.quote, {}});
      p.push_back({U' ', theme_.body, {}});
    } else if (!blank && !c.markerShown) {
      p.insert(p.end(), c.marker.begin(), c.marker.end());
      c.markerShown = true;
    } else {
      p.insert(p.end(), c.marker.size(), Cell{U' ', theme_.body, {}});
    }
  }
  p.resize(std::min(p.size(), width_ - kLeastTextCells));
}

void Renderer::emitLine(CellSpan content, char label, bool blank) {
  // One buffer for every line: a line is made and written out at once.
  Cells& line = line_;
  line.clear();
  addPrefix(blank, line);
  line.insert(line.end(), content.begin(), content.end());
  if (content.empty())  // no indent before nothing
    while (!line.empty() && line.back().c == U' ') line.pop_back();
  emitLineTo(lines_, line, label);
}

// Colour codes go in where the colour changes, the body colour back at the
// end; a tilde of the text is the markup's literal "~~".
void Renderer::emitLineTo(Output& out, const Cells& line, char label) {
  out.startLine();
  uint32_t sourceLine = 0;
  // A character the code page lacks is told at the last place of the line
  // so far that is the Markdown's own, else at the line.
  const size_t firstUnshowable = out.unshowable.size();
  MarkdownPlace lastPlace;
  auto add = [&](std::string_view markup, MarkdownPlace place) {
    out.addAscii(markup);
    for (size_t k = 0; k < markup.size(); ++k) out.add(place);
    if (place.line != 0) lastPlace = place;
  };
  if (label != 0) {
    const char marker[] = {'~', '#', label};
    add({marker, sizeof marker}, {});
  }
  // Markup after the 80th cell is never read: a line that fills the row
  // shows its last cell in the body colour rather than leave its colour set.
  const bool fills = line.size() >= kScreenColumns && line.back().colour != theme_.body;
  uint8_t current = theme_.body;
  for (size_t i = 0; i < line.size(); ++i) {
    const Cell& cell = line[i];
    const uint8_t wanted = fills && i + 1 == line.size() ? theme_.body : cell.colour;
    if (wanted != current) {
      add(colourCode(wanted), cell.place);
      current = wanted;
    }
    if (cell.c == U'~') {
      add("~~", cell.place);
    } else {
      if (cell.place.line != 0) lastPlace = cell.place;
      const size_t before = out.unshowable.size();
      out.addCharacter(cell.c);
      out.add(cell.place);
      if (out.unshowable.size() > before) out.unshowable.back().place = lastPlace;
    }
    if (sourceLine == 0) sourceLine = cell.place.line;
  }
  if (current != theme_.body) add(colourCode(theme_.body), {});
  out.endLine();
  out.sourceLines.push_back(sourceLine);
  for (size_t k = firstUnshowable; k < out.unshowable.size(); ++k)
    if (out.unshowable[k].place.line == 0) out.unshowable[k].place = {sourceLine, 0};
}

// A line at a time: one that would fill the row and end in a colour of its
// own (whose end the viewer would never read) breaks a cell earlier.
std::vector<CellSpan> Renderer::wrapRun(CellSpan run) const {
  const size_t room = available();
  const size_t prefixCells = width_ - room;
  const std::u32string chars = charsOf(run);
  std::vector<CellSpan> lines;
  size_t from = 0;
  do {
    std::u32string_view rest = std::u32string_view(chars).substr(from);
    // A line's break is found within its room and the character after it,
    // unless the line starts with spaces, which may all be indent.
    if (!rest.empty() && rest.front() != U' ') rest = rest.substr(0, room + 1);
    WrappedLine piece = wrapCells(rest, static_cast<int>(room), 0).front();
    if (piece.to > piece.from && prefixCells + piece.to - piece.from >= kScreenColumns &&
        run[from + piece.to - 1].colour != theme_.body)
      piece = wrapCells(rest, static_cast<int>(room) - 1, 0).front();
    lines.push_back(run.subspan(from + piece.from, piece.to - piece.from));
    from += piece.to;
    while (from < chars.size() && chars[from] == U' ') ++from;
  } while (from < chars.size());
  return lines;
}

void Renderer::emitWrapped(const Cells& text, char label) {
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < text.size() && text[end].c != kHardBreak) ++end;
    const CellSpan run = CellSpan(text).subspan(start, end - start);
    for (const CellSpan line : wrapRun(run)) {
      emitLine(line, label);
      label = 0;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
}

void Renderer::emitHeading(unsigned level, Cells text) {
  const uint8_t colour = level == 1   ? theme_.heading1
                         : level == 2 ? theme_.heading2
                                      : theme_.heading3;
  for (Cell& cell : text)
    if (cell.c == kHardBreak) cell.c = U' ';
  if (!firstHeading_) firstHeading_ = text;
  char label = 0;
  if (level <= 2 && headings_.size() < kLabelCount) {
    label = kLabelChars[headings_.size()];
    headings_.push_back({label, level, text});
    headingLines_.push_back(lines_.sourceLines.size());
  }
  size_t longest = 0;
  for (const CellSpan line : wrapRun(text)) {
    emitLine(line, label);
    label = 0;
    longest = std::max(longest, line.size());
  }
  if (level == 1) emitLine(repeated(U'═', std::clamp<size_t>(longest, 3, ruleRoom()), colour));
}

// Code and HTML blocks, line by line: code cut at the width with a marker,
// HTML wrapped.
void Renderer::emitVerbatim(const Cells& text, bool cut) {
  const size_t room = available();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end].c != U'\n') ++end;
    Cells line;
    for (size_t i = start; i < end; ++i) {
      if (text[i].c == U'\t') {
        do line.push_back({U' ', text[i].colour, text[i].place});
        while (line.size() % kCodeTabWidth != 0);
      } else {
        line.push_back(text[i]);
      }
    }
    if (cut) {
      if (line.size() > room) {
        line.resize(room - 1);
        line.push_back({kCutMarker, theme_.body, {}});
      }
      emitLine(line);
    } else {
      for (const CellSpan piece : wrapRun(line)) emitLine(piece);
    }
    start = end + 1;
  }
}

void Renderer::emitTable() {
  Table& t = table_;
  size_t columns = t.aligns.size();
  for (const auto& row : t.rows) columns = std::max(columns, row.size());
  if (columns == 0) return;
  for (auto& row : t.rows) row.resize(columns);
  t.aligns.resize(columns, MD_ALIGN_DEFAULT);
  const uint8_t line = theme_.table;
  const size_t room = ruleRoom();
  const size_t frame = 3 * columns + 1;  // "│ " before each cell, " " after, and the last "│"
  if (room < frame + columns) {
    // Too many columns to draw: each row as a line of its cells.
    for (const auto& row : t.rows) {
      Cells joined;
      for (size_t c = 0; c < columns; ++c) {
        if (c > 0) {
          joined.push_back({U' ', theme_.body, {}});
          joined.push_back({U'│', line, {}});
          joined.push_back({U' ', theme_.body, {}});
        }
        joined.insert(joined.end(), row[c].begin(), row[c].end());
      }
      emitWrapped(joined);
    }
    return;
  }
  std::vector<size_t> natural(columns, 1);
  for (const auto& row : t.rows)
    for (size_t c = 0; c < columns; ++c) natural[c] = std::max(natural[c], row[c].size());
  // Columns that fit get their width; the others share what is left evenly.
  std::vector<size_t> widths(columns);
  std::vector<size_t> order(columns);
  for (size_t c = 0; c < columns; ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return natural[a] < natural[b]; });
  size_t left = room - frame;
  for (size_t k = 0; k < columns; ++k) {
    const size_t share = left / (columns - k);
    widths[order[k]] = std::min(natural[order[k]], share);
    left -= widths[order[k]];
  }
  auto border = [&](char32_t leftEnd, char32_t middle, char32_t rightEnd, char32_t fill) {
    Cells cells{{leftEnd, line, {}}};
    for (size_t c = 0; c < columns; ++c) {
      cells.insert(cells.end(), widths[c] + 2, Cell{fill, line, {}});
      cells.push_back({c + 1 < columns ? middle : rightEnd, line, {}});
    }
    emitLine(cells);
  };
  auto row = [&](const std::vector<Cells>& cellsOfRow) {
    std::vector<std::vector<Cells>> pieces(columns);
    size_t height = 1;
    for (size_t c = 0; c < columns; ++c) {
      for (const WrappedLine& piece :
           wrapCells(charsOf(cellsOfRow[c]), static_cast<int>(widths[c]), 0))
        pieces[c].push_back(slice(cellsOfRow[c], piece));
      height = std::max(height, pieces[c].size());
    }
    for (size_t k = 0; k < height; ++k) {
      Cells cells{{U'│', line, {}}};
      for (size_t c = 0; c < columns; ++c) {
        const Cells text = k < pieces[c].size() ? pieces[c][k] : Cells{};
        const size_t pad = widths[c] - std::min(widths[c], text.size());
        size_t before = 0;
        if (t.aligns[c] == MD_ALIGN_RIGHT) before = pad;
        if (t.aligns[c] == MD_ALIGN_CENTER) before = pad / 2;
        cells.insert(cells.end(), before + 1, Cell{U' ', theme_.body, {}});
        cells.insert(cells.end(), text.begin(), text.end());
        cells.insert(cells.end(), pad - before + 1, Cell{U' ', theme_.body, {}});
        cells.push_back({U'│', line, {}});
      }
      emitLine(cells);
    }
  };
  border(U'┌', U'┬', U'┐', U'─');
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r == t.headRows && r > 0) border(U'╞', U'╪', U'╡', U'═');
    row(t.rows[r]);
  }
  border(U'└', U'┴', U'┘', U'─');
}

int Renderer::enterBlock(MD_BLOCKTYPE type, void* detail) {
  switch (type) {
    case MD_BLOCK_DOC:
      return 0;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (table_.rows.size() == 1)
        table_.aligns.push_back(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
      beginInline(theme_.body);
      return 0;
    case MD_BLOCK_TR:
      table_.rows.emplace_back();
      return 0;
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
      return 0;
    default:
      break;
  }
  flushInline();
  switch (type) {
    case MD_BLOCK_QUOTE:
      startBlock();
      containers_.push_back({true, {}, false, false});
      break;
    case MD_BLOCK_UL: {
      startBlock();
      lists_.push_back({false, 1, static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0, 0});
      break;
    }
    case MD_BLOCK_OL: {
      startBlock();
      const auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
      lists_.push_back({true, ol->start, ol->is_tight != 0, ol->mark_delimiter});
      break;
    }
    case MD_BLOCK_LI: {
      List& list = lists_.back();
      Container item;
      item.tight = list.tight;
      if (list.ordered) {
        const std::string number = std::to_string(list.next++) + list.delimiter + ' ';
        for (char c : number) item.marker.push_back({static_cast<char32_t>(c), theme_.body, {}});
      } else {
        static constexpr char32_t kBullets[] = {U'■', U'∙', U'-'};
        const char32_t bullet = kBullets[std::min<size_t>(
            std::count_if(lists_.begin(), lists_.end(), [](const List& l) { return !l.ordered; }) -
                1,
            2)];
        item.marker = {{bullet, theme_.body, {}}, {U' ', theme_.body, {}}};
      }
      if (list.tight) needBlank_ = false;
      containers_.push_back(std::move(item));
      break;
    }
    case MD_BLOCK_HR:
      startBlock();
      emitLine(repeated(U'─', ruleRoom(), theme_.rule));
      needBlank_ = true;
      break;
    case MD_BLOCK_H: {
      startBlock();
      headingLevel_ = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
      const uint8_t base = headingLevel_ == 1   ? theme_.heading1
                           : headingLevel_ == 2 ? theme_.heading2
                                                : theme_.heading3;
      beginInline(base);
      break;
    }
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      startBlock();
      verbatim_.clear();
      inCode_ = type == MD_BLOCK_CODE;
      inHtml_ = type == MD_BLOCK_HTML;
      break;
    case MD_BLOCK_P:
      startBlock();
      beginInline(theme_.body);
      break;
    case MD_BLOCK_TABLE:
      startBlock();
      table_ = {};
      break;
    default:
      break;
  }
  return 0;
}

int Renderer::leaveBlock(MD_BLOCKTYPE type, void* /*detail*/) {
  switch (type) {
    case MD_BLOCK_DOC:
      flushInline();
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (!table_.rows.empty()) table_.rows.back().push_back(takeInline());
      break;
    case MD_BLOCK_THEAD:
      table_.headRows = table_.rows.size();
      break;
    case MD_BLOCK_TABLE:
      emitTable();
      needBlank_ = true;
      break;
    case MD_BLOCK_P:
      flushInline();
      needBlank_ = !inTightItem();
      break;
    case MD_BLOCK_H:
      emitHeading(headingLevel_, takeInline());
      needBlank_ = true;
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      emitVerbatim(verbatim_, inCode_);
      inCode_ = inHtml_ = false;
      needBlank_ = true;
      break;
    case MD_BLOCK_LI:
      flushInline();
      if (!containers_.back().markerShown) emitLine({});
      containers_.pop_back();
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      lists_.pop_back();
      needBlank_ = true;
      break;
    case MD_BLOCK_QUOTE:
      flushInline();
      containers_.pop_back();
      needBlank_ = true;
      break;
    default:
      break;
  }
  return 0;
}

int Renderer::enterSpan(MD_SPANTYPE type, void* detail) {
  if (!inlineActive_) beginInline(theme_.body);
  switch (type) {
    case MD_SPAN_EM:
      colours_.push_back(theme_.emphasis);
      break;
    case MD_SPAN_STRONG:
      colours_.push_back(theme_.strong);
      break;
    case MD_SPAN_CODE:
      colours_.push_back(theme_.code);
      break;
    case MD_SPAN_A: {
      const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
      links_.push_back({decodeAttribute(a->href), placeAt(a->href.text), inline_.size()});
      break;
    }
    default:
      break;
  }
  return 0;
}

int Renderer::leaveSpan(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_EM:
    case MD_SPAN_STRONG:
    case MD_SPAN_CODE:
      if (colours_.size() > 1) colours_.pop_back();
      break;
    case MD_SPAN_A: {
      if (links_.empty()) break;
      const Link link = links_.back();
      links_.pop_back();
      const std::string shown = utf8::fromCodePoints(charsOf(inline_, link.textStart));
      if (link.href.empty() || link.href == shown || link.href == "mailto:" + shown) break;
      // The address as md4c gives it may differ from the Markdown (escapes,
      // entities, a reference's definition elsewhere): its characters all
      // take the place where it begins, or else that of the link's text.
      MarkdownPlace place = link.place;
      if (place.line == 0 && link.textStart < inline_.size()) place = inline_[link.textStart].place;
      inline_.push_back({U' ', colour(), {}});
      inline_.push_back({U'(', theme_.link, place});
      for (char32_t cp : utf8::toCodePoints(link.href))
        appendChar(cp == U'\t' || cp == U'\n' ? U' ' : cp, theme_.link, place, inline_);
      inline_.push_back({U')', theme_.link, place});
      break;
    }
    default:
      break;
  }
  return 0;
}

int Renderer::text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
  const std::string_view chars(text, size);
  if (inCode_ || inHtml_) {
    const uint8_t c = inCode_ ? theme_.codeBlock : theme_.body;
    if (type == MD_TEXT_NULLCHAR) {
      appendChar(0xFFFD, c, nullPlace(text, verbatim_), verbatim_);
    } else {
      appendText(chars, c, true, verbatim_);
    }
    return 0;
  }
  if (!inlineActive_) beginInline(theme_.body);
  switch (type) {
    case MD_TEXT_NULLCHAR:
      appendChar(0xFFFD, colour(), nullPlace(text, inline_), inline_);
      break;
    case MD_TEXT_BR:
      inline_.push_back({kHardBreak, colour(), {}});
      break;
    case MD_TEXT_SOFTBR:
      inline_.push_back({U' ', colour(), {}});
      break;
    case MD_TEXT_ENTITY: {
      const MarkdownPlace place = placeAt(text);
      for (char32_t cp : utf8::toCodePoints(decodeEntity(chars))) {
        if (cp == U'\n' || cp == U'\r' || cp == U'\t') cp = U' ';
        appendChar(cp, colour(), place, inline_);
      }
      break;
    }
    default:
      appendText(chars, colour(), false, inline_);
  }
  return 0;
}

Output Renderer::menu() {
  Output lines;
  lines.stored = options_.stored;
  lines.keepPlaces = options_.places;
  if (headings_.empty()) return lines;
  for (const Heading& h : headings_) {
    const std::string key = h.label == '0' ? "F10" : std::string{'F', h.label};
    Cells cells;
    for (char c : key) cells.push_back({static_cast<char32_t>(c), theme_.menuKey, {}});
    cells.insert(cells.end(), 5 - key.size() + (h.level == 2 ? 2 : 0), Cell{U' ', theme_.body, {}});
    for (Cell cell : h.text) {
      cell.colour = theme_.body;
      cells.push_back(cell);
    }
    if (cells.size() > width_) {
      cells.resize(width_ - 3);
      cells.insert(cells.end(), 3, Cell{U'.', theme_.body, {}});
    }
    emitLineTo(lines, cells, 0);
  }
  lines.startLine();
  lines.endLine();
  lines.sourceLines.push_back(0);
  return lines;
}

RenderedMarkdown Renderer::run() {
  RenderedMarkdown result;
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->enterBlock(type, detail);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->leaveBlock(type, detail);
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->enterSpan(type, detail);
  };
  parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
    return static_cast<Renderer*>(self)->leaveSpan(type);
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    return static_cast<Renderer*>(self)->text(type, text, size);
  };
  const Md4c* md = md4c(result.error);
  if (md == nullptr) return result;
  if (md->parse(input_.data(), static_cast<MD_SIZE>(input_.size()), &parser, this) != 0) {
    result.error = "the Markdown parser failed (out of memory?)";
    return result;
  }

  // The menu goes before the body, which is only moved to make room.
  const Output menuLines = menu();
  for (size_t line : headingLines_)
    result.labelLines.push_back(static_cast<uint32_t>(line + menuLines.sourceLines.size()));
  std::string opening;
  if (!menuLines.sourceLines.empty() || !lines_.sourceLines.empty()) {
    // The opening colour: the viewer sets it at start-up and on every return to the top.
    opening = colourCode(theme_.body);
  }
  if (options_.stored) {
    result.stored = std::move(lines_.bytes);
    result.stored.insert(result.stored.begin(), menuLines.bytes.begin(), menuLines.bytes.end());
    result.stored.insert(result.stored.begin(), opening.begin(), opening.end());
  } else {
    result.source = std::move(lines_.text);
    result.source.insert(0, opening + menuLines.text);
  }
  result.unshowable = menuLines.unshowable;
  result.unshowable.insert(result.unshowable.end(), lines_.unshowable.begin(),
                           lines_.unshowable.end());
  result.places = std::move(lines_.places);
  result.sourceLines = std::move(lines_.sourceLines);
  result.places.prepend(menuLines.places);
  result.places.openFirstLine(static_cast<uint32_t>(opening.size()));
  result.sourceLines.insert(result.sourceLines.begin(), menuLines.sourceLines.begin(),
                            menuLines.sourceLines.end());

  if (options_.title) {
    result.title = *options_.title;
  } else if (firstHeading_) {
    std::u32string title = charsOf(*firstHeading_);
    while (!title.empty() && title.back() == U' ') title.pop_back();
    while (!title.empty() && title.front() == U' ') title.erase(0, 1);
    if (title.size() > kScreenColumns) title.resize(kScreenColumns);
    result.title = utf8::fromCodePoints(title);
  }
  result.notes = std::move(notes_);
  return result;
}

}  // namespace

void OutputPlaces::startLine() {
  firstRun_.push_back(static_cast<uint32_t>(runs_.size()));
  lineChars_.push_back(0);
}

void OutputPlaces::add(MarkdownPlace place) {
  const uint32_t column = ++lineChars_.back();
  if (runs_.size() > firstRun_.back()) {
    Run& run = runs_.back();
    const uint32_t k = column - run.column;  // the character's index in the run
    if (run.place.line == 0) {
      if (place.line == 0) return;
    } else if (place.line == run.place.line) {
      if (k > run.held && place.column == run.place.column + (k - run.held)) return;
      // Every character so far stands at the run's place: so may this one.
      if (k == run.held + 1 && place.column == run.place.column) {
        run.held = k;
        return;
      }
    }
  }
  runs_.push_back({column, place, 0});
}

void OutputPlaces::openFirstLine(uint32_t count) {
  if (count == 0 || firstRun_.empty()) return;
  const auto lineEnd = firstRun_.size() > 1 ? runs_.begin() + firstRun_[1] : runs_.end();
  for (auto run = runs_.begin() + firstRun_[0]; run != lineEnd; ++run) run->column += count;
  runs_.insert(runs_.begin() + firstRun_[0], Run{1, {}, 0});
  for (size_t line = 1; line < firstRun_.size(); ++line) ++firstRun_[line];
  lineChars_[0] += count;
}

void OutputPlaces::prepend(const OutputPlaces& lines) {
  const auto shift = static_cast<uint32_t>(lines.runs_.size());
  for (uint32_t& first : firstRun_) first += shift;
  runs_.insert(runs_.begin(), lines.runs_.begin(), lines.runs_.end());
  firstRun_.insert(firstRun_.begin(), lines.firstRun_.begin(), lines.firstRun_.end());
  lineChars_.insert(lineChars_.begin(), lines.lineChars_.begin(), lines.lineChars_.end());
}

MarkdownPlace OutputPlaces::at(uint32_t line, uint32_t column) const {
  if (line == 0 || line > firstRun_.size()) return {};
  const size_t first = firstRun_[line - 1];
  const size_t end = line < firstRun_.size() ? firstRun_[line] : runs_.size();
  column = std::min(column, lineChars_[line - 1]);
  if (column == 0) return {};
  // The last run that starts at or before the column, then back to one
  // of the Markdown's own.
  size_t k = static_cast<size_t>(
      std::upper_bound(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                       runs_.begin() + static_cast<std::ptrdiff_t>(end), column,
                       [](uint32_t c, const Run& run) { return c < run.column; }) -
      runs_.begin());
  for (; k > first; --k) {
    const Run& run = runs_[k - 1];
    if (run.place.line == 0) {
      column = run.column - 1;  // the character before the run, if the line has one
      continue;
    }
    const uint32_t index = column - run.column;
    return {run.place.line, run.place.column + (index > run.held ? index - run.held : 0)};
  }
  return {};
}

MarkdownPlace RenderedMarkdown::placeOf(uint32_t line, uint32_t column) const {
  if (line == 0 || line > sourceLines.size()) return {};
  const MarkdownPlace place = places.at(line, column);
  return place.line != 0 ? place : MarkdownPlace{sourceLines[line - 1], 0};
}

RenderedMarkdown renderMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  // A byte order mark is no part of the text.
  if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
  return Renderer(markdown, options).run();
}

}  // namespace tildeshow
