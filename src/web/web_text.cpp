#include "web/web_text.h"

#include <cstdio>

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

std::string readableLine(std::span<const uint8_t> bytes) {
  std::string out;
  for (const uint8_t byte : bytes) {
    if (byte == 0)
      out += ' ';
    else if (byte >= 0x20 && byte != 0x7F)
      utf8::append(out, kCp437Glyphs[byte]);
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string titleText(std::span<const uint8_t> titleBar) {
  std::string title = readableLine(titleBar);
  return title.empty() ? std::string(kUntitled) : title;
}

std::string asciiHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded c = utf8::decode(text, at);
    const char32_t cp = c.length == 0 ? U'\uFFFD' : c.codePoint;
    at += c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else {
          char reference[16];
          std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(cp));
          out += reference;
        }
    }
  }
  return out;
}

}  // namespace tildeshow::web
