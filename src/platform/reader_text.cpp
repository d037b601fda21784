#include "platform/reader_text.h"

#include "platform/text_bytes.h"

namespace tildeshow {
namespace {

using bytes::isHexDigit;
using bytes::kCarriageReturn;
using bytes::kLineFeed;
using bytes::kTilde;

bool endsLine(uint8_t c) {
  return c == kCarriageReturn || c == kLineFeed;
}

}  // namespace

std::string readerText(std::span<const uint8_t> text, HiddenText hidden) {
  std::string out;
  out.reserve(text.size());
  const auto at = [&](std::size_t i) -> uint8_t {
    return i < text.size() ? text[i] : kCarriageReturn;
  };
  bool hiding = false;
  int line = 0;
  // Where the line's shown text ends: blanks for hidden text after it go.
  std::size_t shownEnd = 0;
  const auto show = [&](char c) {
    if (hiding && hidden.blank) {
      out += ' ';
      return;
    }
    out += c;
    shownEnd = out.size();
  };
  const auto endLine = [&] {
    out.resize(shownEnd);
    out += '\n';
    shownEnd = out.size();
    if (hidden.pageLines > 0 && ++line % hidden.pageLines == 0) hiding = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = text[i];
    if (endsLine(c)) {
      endLine();
      i += c == kCarriageReturn && at(i + 1) == kLineFeed ? 2 : 1;
      continue;
    }
    if (c != kTilde) {
      show(static_cast<char>(c));
      ++i;
      continue;
    }
    const uint8_t next = at(i + 1);
    if (next == kTilde || next == '{') {  // "~~" and "~{" show their second character
      show(static_cast<char>(next));
      i += 2;
    } else if (isHexDigit(next)) {  // a colour; a lone digit shows
      i += isHexDigit(at(i + 2)) ? 3 : 1;
    } else if (next == '#' || next == '/') {
      // A label or a command takes one character; at a line end, nothing.
      const uint8_t which = at(i + 2);
      if (endsLine(which)) {
        i += 2;
        continue;
      }
      i += 3;
      if (next == '/' && (which == 'O' || which == 'N')) hiding = which == 'O';
      // The braced texts of the commands: a title, a status text, a search,
      // a command line. Nothing in them shows where they stand.
      const bool braced =
          next == '/' && (which == 'H' || which == 'F' || which == 'X' || which == '{');
      if (braced && (which == '{' || at(i) == '{')) {
        if (which != '{') ++i;
        while (i < text.size() && text[i] != '}' && !endsLine(text[i])) ++i;
        if (i < text.size() && text[i] == '}') ++i;
      }
    } else {  // any other tilde shows, and what follows is read as usual
      show('~');
      ++i;
    }
  }
  out.resize(shownEnd);
  return out;
}

std::string readerTextIn(std::string_view cp437, Charset set) {
  const auto& glyphs = glyphsIn(set);
  std::string out;
  out.reserve(cp437.size() * (set == Charset::utf8 ? 2 : 1));
  for (const char c : cp437) {
    if (c == '\n')
      out += '\n';
    else
      out += glyphs[static_cast<uint8_t>(c)].view();
  }
  return out;
}

}  // namespace tildeshow
