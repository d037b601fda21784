#include "web/web_text.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/reader_text.h"
#include "platform/utf8.h"

namespace tildeshow::web {
std::string readableText(std::span<const uint8_t> text) {
  return readerTextIn(readerText(text), Charset::utf8);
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
