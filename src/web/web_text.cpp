#include "web/web_text.h"

#include "platform/cp437.h"
#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow::web {
namespace {

using bytes::isHexDigit;
using bytes::kCarriageReturn;
using bytes::kLineFeed;
using bytes::kTilde;

bool endsLine(uint8_t c) {
  return c == kCarriageReturn || c == kLineFeed;
}

}  // namespace

std::string readableText(std::span<const uint8_t> text) {
  std::string out;
  out.reserve(text.size());
  const auto at = [&](std::size_t i) -> uint8_t {
    return i < text.size() ? text[i] : kCarriageReturn;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = text[i];
    if (c == kCarriageReturn && at(i + 1) == kLineFeed) {
      out += '\n';
      i += 2;
      continue;
    }
    if (endsLine(c)) {
      out += '\n';
      ++i;
      continue;
    }
    if (c != kTilde) {
      utf8::append(out, kCp437Glyphs[c]);
      ++i;
      continue;
    }
    const uint8_t next = at(i + 1);
    if (next == kTilde || next == '{') {  // "~~" and "~{" show their second character
      out += static_cast<char>(next);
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
      out += '~';
      ++i;
    }
  }
  return out;
}

}  // namespace tildeshow::web
