// A text source, line by line: decoded, each character in its code page
// 437 form, tabs expanded, a pager's overstrike and form feeds, --plain's
// tildes, --wrap or the note of lines longer than the screen, the markup
// checked as each line is stored.
#include <algorithm>

#include "authoring/clusters.h"
#include "authoring/encodings.h"
#include "authoring/preparer.h"
#include "authoring/wrap.h"
#include "image/image_layout.h"
#include "image/image_writer.h"
#include "platform/utf8.h"

namespace tildeshow::preparing {
namespace {

using bytes::kBackspace;

bool endsLine(uint8_t byte) {
  return byte == kCr || byte == kLf;
}

bool startsWithColour(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == '~' && bytes::isHexDigit(bytes[1]) &&
         bytes::isHexDigit(bytes[2]);
}

// The colour after the author's own colour codes in bytes, as the viewer
// reads them.
uint8_t colourAfter(std::span<const uint8_t> bytes, uint8_t colour) {
  const std::u32string chars(bytes.begin(), bytes.end());
  for (size_t at = 0; at < chars.size();) {
    const MarkupUnit unit = markupUnitAt(chars, at);
    if (unit.length == 3 && unit.cells == 0 && bytes::isHexDigit(chars[at + 1]))
      colour = colourValue(chars[at + 1], chars[at + 2]);
    at += unit.length;
  }
  return colour;
}

}  // namespace

// The character at `at`: for UTF-8 a user-perceived one, else one byte's
// (code page 437 bytes as they are). Returns the bytes it takes; `into`
// empty: a byte that is not UTF-8.
size_t Preparer::readCharacter(size_t at, std::u32string& into) const {
  if (decoding_ == SourceEncoding::utf8)
    return readCluster({reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}, at, into);
  into.assign(1, decoding_ == SourceEncoding::cp437 ? char32_t{bytes_[at]}
                                                    : codePointOf(bytes_[at], decoding_));
  return 1;
}

// The code page 437 byte of the UTF-8 character at `at`, if it has one.
Preparer::Cp437Byte Preparer::cp437At(size_t at) const {
  const utf8::Decoded decoded = utf8::decode(bytes_.data(), bytes_.size(), at);
  if (decoded.length == 0) return {};
  Cp437Form& known = cp437Forms_[decoded.codePoint % cp437Forms_.size()];
  if (known.codePoint != decoded.codePoint) {
    const std::optional<uint8_t> byte = cp437FromCodePoint(decoded.codePoint);
    known = {decoded.codePoint, byte.has_value(), byte.value_or(0)};
  }
  return known.has ? Cp437Byte{known.byte, static_cast<size_t>(decoded.length)} : Cp437Byte{};
}

// Whether a UTF-8 character of code page 437 that ends before `next` is a
// character of its own: the end, a byte of ASCII other than a backspace
// that strikes over, or another character code page 437 has.
bool Preparer::standsAlone(size_t next) const {
  if (next == bytes_.size()) return true;
  const uint8_t byte = bytes_[next];
  if (byte < 0x80) return byte != kBackspace || !printerControls_;
  return static_cast<bool>(cp437At(next));
}

// Lines of a text source. Most characters are one byte stored as it is;
// the others are read whole (a letter and its marks, joined emoji), each
// with any characters struck over it, and take their code page 437 form.
void Preparer::readText() {
  Line& line = line_;
  line.clear();
  uint32_t lineNumber = 1, column = 1;
  bool open = false;
  auto endLine = [&] {
    line.end = {lineNumber, column};
    takeTextLine(line);
    line.clear();
    closeRun();
    open = false;
  };
  const size_t size = bytes_.size();
  const bool rawBytes = decoding_ == SourceEncoding::cp437;
  const bool utf8 = decoding_ == SourceEncoding::utf8;
  for (size_t at = textStart(); at < size;) {
    const uint8_t byte = bytes_[at];
    // Most of a text: printable characters of one byte, stored as they
    // are, that no mark follows and nothing strikes over; taken a run at a
    // time. Within a run each byte's next is one of the run, which is no
    // mark and no backspace: only the last one's next is looked at.
    // A character of code page 437 after it is no mark either.
    const uint8_t* const data = bytes_.data();
    size_t end = at;
    if (rawBytes)
      while (end < size && data[end] >= 0x20) ++end;
    else
      while (end < size && static_cast<uint8_t>(data[end] - 0x20) < 0x60) ++end;
    if (end > at && end < size &&
        ((data[end] >= 0x80 && utf8 && !cp437At(end)) || data[end] == kBackspace))
      --end;
    if (end > at) {
      for (size_t i = at; i < end && runOpen_; ++i) {
        if (bytes_[i] == ' ')
          ++runSpaces_;
        else
          closeRun();
      }
      line.bytes.insert(line.bytes.end(), bytes_.begin() + static_cast<long>(at),
                        bytes_.begin() + static_cast<long>(end));
      const size_t placed = line.places.size();
      line.places.resize(placed + (end - at));
      for (size_t i = 0; i < end - at; ++i)
        line.places[placed + i] = {lineNumber, column + static_cast<uint32_t>(i)};
      column += static_cast<uint32_t>(end - at);
      at = end;
      open = true;
      continue;
    }
    // A character beyond ASCII that code page 437 has, followed by one it
    // has too or by a byte that is not struck over it: a character of its
    // own, stored as its byte.
    if (utf8 && byte >= 0x80) {
      if (const Cp437Byte form = cp437At(at); form && standsAlone(at + form.length)) {
        line.add(form.byte, {lineNumber, column});
        closeRun();
        at += form.length, ++column;
        open = true;
        continue;
      }
    }
    if (endsLine(byte)) {
      ++at;
      if (byte == kCr && at < size && bytes_[at] == kLf) ++at;
      endLine();
      ++lineNumber;
      column = 1;
      continue;
    }
    if (byte == kFormFeed && printerControls_) {
      // What follows starts the next page; a line end right after the form
      // feed ends no line of its own.
      if (open) endLine();
      pageBreak_ = true;
      ++at, ++column;
      if (at < size && endsLine(bytes_[at])) {
        if (bytes_[at] == kCr && at + 1 < size && bytes_[at + 1] == kLf) ++at;
        ++at, ++lineNumber, column = 1;
      }
      continue;
    }
    open = true;
    const Place place{lineNumber, column};
    if (byte == kTab && options_.tabWidth > 0) {
      closeRun();
      const size_t width = static_cast<size_t>(options_.tabWidth);
      do line.add(' ', place);
      while (line.bytes.size() % width != 0);
      ++at, ++column;
      continue;
    }
    at += readCharacter(at, character_);
    column += std::max<uint32_t>(1, static_cast<uint32_t>(character_.size()));
    // Struck over, as a pager shows it: the same character twice is bold,
    // one and an underscore underlined, two others the later one.
    uint8_t style = 0;
    while (printerControls_ && at + 1 < size && bytes_[at] == kBackspace &&
           bytes_[at + 1] >= 0x20) {
      at += 1 + readCharacter(at + 1, struck_);
      column += 1 + std::max<uint32_t>(1, static_cast<uint32_t>(struck_.size()));
      if (struck_ == character_) {
        style |= kBold;
      } else if (struck_ == U"_") {
        style |= kUnderline;
      } else {
        if (character_ == U"_") style |= kUnderline;
        std::swap(character_, struck_);
      }
    }
    storeCharacter(place, style, line);
  }
  if (open) endLine();
}

// The character read, in its form, at its place.
void Preparer::storeCharacter(Place place, uint8_t style, Line& line) {
  const uint32_t from = static_cast<uint32_t>(line.bytes.size());
  if (character_.empty()) {  // not UTF-8: told when the encoding was decided
    line.add('?', place);
    closeRun();
  } else if (decoding_ == SourceEncoding::cp437) {
    line.add(static_cast<uint8_t>(character_[0]), place);
    closeRun();
  } else {
    const Transliteration t = transliterateCluster(character_);
    for (const char byte : t.cp437) line.add(static_cast<uint8_t>(byte), place);
    if (t.form == CharacterForm::exact) {
      if (runOpen_ && t.cp437 == " ")
        ++runSpaces_;
      else
        closeRun();
    } else if (t.form != CharacterForm::ignored) {
      noteForm(place, character_, t, runSpaces_);
    }
  }
  if (style != 0 && line.bytes.size() > from) line.addStyle(from, style);
}

// A line of a text source: --plain and a pager's colours, then --wrap or
// the check for lines longer than the screen, then on to the image.
void Preparer::takeTextLine(Line& line) {
  if (options_.plain || !line.styles.empty() || (pager_ && storedLines_ == 0)) {
    markUp(line, escaped_);
    std::swap(line, escaped_);
  }
  if (options_.wrap) {
    wrapLine(line, *options_.wrap);
  } else {
    noteLongLine(line);
    storeLine(line);
  }
}

// --plain: every tilde stored as the markup's literal tilde. Overstruck
// characters in colours: bold the bright form of the colour they stand in,
// underline the theme's; the colour before them again after them. A pager's
// text opens in its colour.
void Preparer::markUp(const Line& line, Line& out) {
  out.clear();
  out.end = line.end;
  const Place first = line.places.empty() ? line.end : line.places[0];
  const uint8_t opening = theme_.body & 0xF7;
  uint8_t colour = storedLines_ == 0 ? opening : markup_.colour();
  auto addCode = [&out](uint8_t attribute, Place place) {
    for (const char c : colourCode(attribute)) out.add(static_cast<uint8_t>(c), place);
  };
  if (pager_ && storedLines_ == 0 && (options_.plain || !startsWithColour(line.bytes)))
    addCode(opening, first);
  size_t styled = 0, coloured = 0;  // the next style; bytes whose colour codes are read
  for (size_t i = 0; i < line.bytes.size(); ++i) {
    if (styled < line.styles.size() && line.styles[styled].from == i) {
      if (!options_.plain) {
        colour = colourAfter(std::span(line.bytes).subspan(coloured, i - coloured), colour);
        coloured = i;
      }
      const uint8_t style = line.styles[styled].style;
      addCode(style & kUnderline ? theme_.underline | (style & kBold ? 0x08 : 0) : colour | 0x08,
              line.places[i]);
    }
    if (line.bytes[i] == '~' && options_.plain) out.add('~', line.places[i]);
    out.add(line.bytes[i], line.places[i]);
    if (styled < line.styles.size() && line.styles[styled].to == i + 1) {
      ++styled;
      // Back to the colour before, unless the next style begins at once.
      if (styled == line.styles.size() || line.styles[styled].from != i + 1)
        addCode(colour, line.places[i]);
    }
  }
}

// The wrapper reads code points; markup is ASCII, so a code page 437 byte
// can stand for itself.
const std::u32string& Preparer::codePointsOf(const Line& line) {
  chars_.assign(line.bytes.begin(), line.bytes.end());
  return chars_;
}

void Preparer::wrapLine(const Line& line, int width) {
  const std::u32string& chars = codePointsOf(line);
  const std::vector<WrappedLine> parts = tildeshow::wrapLine(chars, width);
  // A line that fits comes back whole; one that only ends in spaces
  // past the width comes back as one shorter part.
  if (parts.size() == 1 && parts[0].from == 0 && parts[0].to == chars.size()) {
    storeLine(line);
    return;
  }
  Line& piece = escaped_;
  for (const WrappedLine& part : parts) {
    piece.clear();
    const Place first = part.from < line.places.size() ? line.places[part.from] : line.end;
    piece.bytes.assign(part.indent, ' ');
    piece.places.assign(part.indent, first);
    piece.bytes.insert(piece.bytes.end(), line.bytes.begin() + static_cast<long>(part.from),
                       line.bytes.begin() + static_cast<long>(part.to));
    piece.places.insert(piece.places.end(), line.places.begin() + static_cast<long>(part.from),
                        line.places.begin() + static_cast<long>(part.to));
    piece.end = part.to < line.places.size() ? line.places[part.to] : line.end;
    storeLine(piece);
  }
}

// Without --wrap: one warning for the file, at the first cell past the
// screen of the first line that has one.
void Preparer::noteLongLine(const Line& line) {
  // A line of no more bytes than the screen has cells fits it.
  if (line.bytes.size() <= static_cast<size_t>(kMaxWrapWidth)) return;
  const std::u32string& chars = codePointsOf(line);
  if (cellCount(chars) <= static_cast<uint32_t>(kMaxWrapWidth)) return;
  if (++longLines_ > 1) return;
  uint32_t cells = 0;
  for (size_t at = 0; at < chars.size();) {
    const MarkupUnit unit = markupUnitAt(chars, at);
    cells += static_cast<uint32_t>(unit.cells);
    if (cells > static_cast<uint32_t>(kMaxWrapWidth)) {
      firstLongLine_ = line.places[at];
      break;
    }
    at += unit.length;
  }
}

void Preparer::reportLongLines() {
  const uint32_t count = longLines_;
  if (count == 0) return;
  report(Severity::warning, firstLongLine_,
         count == 1 ? std::string("this line is longer than 80 cells; the screen shows its "
                                  "first 80 and the rest only when scrolled right (--wrap "
                                  "breaks it)")
                    : std::to_string(count) +
                          " lines are longer than 80 cells, the first here; the screen shows "
                          "their first 80 and the rest only when scrolled right (--wrap "
                          "breaks them)");
}

// A line as the image stores it, ended by CR LF; its markup is checked
// now, while its places are at hand. Each warning is told at the place in
// the author's file that its byte came from (past the line's last byte:
// the line's end). After a form feed, blank lines first to the end of the
// page, so that the line starts the next one.
void Preparer::storeLine(const Line& line) {
  const Place first = line.places.empty() ? line.end : line.places[0];
  if (pageBreak_) {
    pageBreak_ = false;
    while (storedLines_ % layout::kWindowRows != 0) {
      noteCut({}, first.line);
      markup_.addLine({});
      result_.text.push_back(kCr);
      result_.text.push_back(kLf);
      noteSize(first.line, 2);
    }
    pageStart_ = true;
  }
  noteCut(line, first.line);
  auto place = [&](MarkupWarning& warning) {
    const size_t at = warning.column - 1;
    const Place p = at < line.places.size() ? line.places[at] : line.end;
    warning.line = p.line;
    warning.column = p.column;
  };
  for (MarkupWarning& warning : markup_.addLine(line.bytes)) place(warning);
  if (MarkupWarning* unreset = markup_.unresetColourOfLastLine()) place(*unreset);
  result_.text.insert(result_.text.end(), line.bytes.begin(), line.bytes.end());
  result_.text.push_back(kCr);
  result_.text.push_back(kLf);
  noteSize(first.line, line.bytes.size() + 2);
}

bool Preparer::wantsBook() const {
  return options_.book != BookMode::never;
}

// Where a part may begin before a stored line: a form feed's new page; a
// line in column 0 after an empty line, better still when a rule stands
// before the empty line or an underline after it; any line after an empty
// one; any line at all.
void Preparer::noteCut(const Line& line, uint32_t sourceLine) {
  if (!wantsBook()) return;
  const auto& b = line.bytes;
  const bool blank = std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == ' '; });
  const bool rule = b.size() >= 3 && std::all_of(b.begin(), b.end(), [&](uint8_t c) {
                      return c == b[0] && (c == '-' || c == '=' || c == '*');
                    });
  CutRank rank = CutRank::anyLine;
  if (pageStart_)
    rank = CutRank::heading;
  else if (lastBlank_ && !blank && b[0] != ' ' && b[0] != kTab)
    rank = ruleBeforeBlank_ || rule ? CutRank::subheading : CutRank::block;
  else if (lastBlank_)
    rank = CutRank::afterEmpty;
  // An underline makes the line above it a heading.
  if (rule && !lastBlank_ && !cuts_.empty() && cuts_.back().rank == CutRank::block)
    cuts_.back().rank = CutRank::subheading;
  pageStart_ = false;
  if (!blank) ruleBeforeBlank_ = rule;
  lastBlank_ = blank;
  cuts_.push_back({static_cast<uint32_t>(b.size() + 2), rank});
  colourBefore_.push_back(markup_.colour());
  cutSources_.push_back(sourceLine);
}

// The parts of a text that does not fit one image (or of any with
// BookMode::always). A part that opens where a colour other than the
// viewer's own holds opens with that colour's code, which the viewer takes
// as the opening colour, whatever codes its first line has after it.
void Preparer::cutText() {
  if (!wantsBook()) return;
  if (options_.book == BookMode::whenTooLarge && storedBytes_ <= textRoom(storedLines_)) return;
  const Cuts cuts = chooseCuts(cuts_, [&](uint32_t from, uint32_t) {
    return PartExtra{from > 0 && colourBefore_[from] != layout::kInitialTextAttribute ? 3u : 0u, 0};
  });
  takeCuts(cuts, [&](uint32_t line) { return cutSources_[line]; });
  if (result_.partLines.size() <= 1) return;
  std::vector<uint8_t> text;
  text.reserve(result_.text.size() + 3 * result_.partLines.size());
  size_t at = 0;
  auto part = result_.partLines.begin() + 1;
  for (uint32_t line = 0; line < cuts_.size(); ++line) {
    const auto bytes = std::span(result_.text).subspan(at, cuts_[line].bytes);
    if (part != result_.partLines.end() && *part == line) {
      ++part;
      if (colourBefore_[line] != layout::kInitialTextAttribute)
        for (const char c : colourCode(colourBefore_[line]))
          text.push_back(static_cast<uint8_t>(c));
    }
    text.insert(text.end(), bytes.begin(), bytes.end());
    at += bytes.size();
  }
  result_.text = std::move(text);
}

// The document's size as it grows: the last source line all of whose
// stored lines still fit, known once a line does not.
void Preparer::noteSize(uint32_t sourceLine, size_t lineBytes) {
  if (sourceLine != sourceLine_) {
    lineBeforeSource_ = sourceLine_;
    sourceLine_ = sourceLine;
  }
  storedBytes_ += lineBytes;
  ++storedLines_;
  if (!overflowed_ && storedBytes_ > textRoom(storedLines_)) {
    overflowed_ = true;
    overflowLine_ = storedLines_;
    lastFittingLine_ = lineBeforeSource_;
  }
}

}  // namespace tildeshow::preparing
