// A text source, line by line: decoded, transliterated, tabs expanded,
// --plain's tildes, --wrap or the note of lines longer than the screen,
// the markup checked as each line is stored.
#include "authoring/preparer.h"
#include "authoring/wrap.h"
#include "platform/utf8.h"

namespace tildeshow::preparing {

// Lines of a text source: decoded, transliterated, tabs expanded.
void Preparer::readText(bool utf8) {
  Line& line = line_;
  line.clear();
  uint32_t lineNumber = 1, column = 1;
  bool open = false;
  auto endLine = [&] {
    line.end = {lineNumber, column};
    takeTextLine(line);
    line.clear();
    ++lineNumber;
    column = 1;
    open = false;
  };
  auto store = [&](uint8_t byte) { line.add(byte, {lineNumber, column}); };
  for (size_t at = textStart(utf8); at < bytes_.size();) {
    char32_t codePoint = bytes_[at];
    size_t length = 1;
    if (utf8) {
      const utf8::Decoded c = utf8::decode(bytes_.data(), bytes_.size(), at);
      if (c.length == 0) {  // reported when the encoding was decided
        store('?');
        ++at, ++column, open = true;
        continue;
      }
      codePoint = c.codePoint;
      length = static_cast<size_t>(c.length);
    }
    at += length;
    if (codePoint == kCr) {
      if (at < bytes_.size() && bytes_[at] == kLf) ++at;
      endLine();
      continue;
    }
    if (codePoint == kLf) {
      endLine();
      continue;
    }
    open = true;
    if (codePoint == kTab && options_.tabWidth > 0) {
      const size_t width = static_cast<size_t>(options_.tabWidth);
      do store(' ');
      while (line.bytes.size() % width != 0);
    } else if (!utf8 || codePoint < 0x80) {
      store(static_cast<uint8_t>(codePoint));
    } else {
      const Transliteration t = transliterate(codePoint);
      if (t.form != CharacterForm::exact)
        reportForm({lineNumber, column}, codePoint, t.form, t.cp437);
      for (const char byte : t.cp437) store(static_cast<uint8_t>(byte));
    }
    ++column;
  }
  if (open) endLine();
}

// A line of a text source: --plain, then --wrap or the check for lines
// longer than the screen, then on to the image.
void Preparer::takeTextLine(Line& line) {
  if (options_.plain) {
    escapeTildes(line, escaped_);
    std::swap(line, escaped_);
  }
  if (options_.wrap) {
    wrapLine(line, *options_.wrap);
  } else {
    noteLongLine(line);
    storeLine(line);
  }
}

// --plain: every tilde stored as the markup's literal tilde.
void Preparer::escapeTildes(const Line& line, Line& escaped) {
  escaped.clear();
  escaped.end = line.end;
  for (size_t i = 0; i < line.bytes.size(); ++i) {
    if (line.bytes[i] == '~') escaped.add('~', line.places[i]);
    escaped.add(line.bytes[i], line.places[i]);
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
  if (parts.empty() || (parts.size() == 1 && parts[0].from == 0 && parts[0].to == chars.size())) {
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
// the line's end).
void Preparer::storeLine(const Line& line) {
  for (MarkupWarning& warning : markup_.addLine(line.bytes)) {
    const size_t at = warning.column - 1;
    const Place place = at < line.places.size() ? line.places[at] : line.end;
    warning.line = place.line;
    warning.column = place.column;
  }
  result_.text.insert(result_.text.end(), line.bytes.begin(), line.bytes.end());
  result_.text.push_back(kCr);
  result_.text.push_back(kLf);
}

}  // namespace tildeshow::preparing
