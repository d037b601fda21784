#include "platform/visible_text.h"

#include <cstdio>

#include "platform/utf8.h"

namespace tildeshow {
namespace {

bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void appendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded c = utf8::decode(text, at);
    if (c.length == 0) {
      appendEscape(out, "\\x%02x", static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    const char32_t cp = c.codePoint;
    if (cp < 0x20 || cp == 0x7F)
      appendEscape(out, "\\x%02x", static_cast<unsigned>(cp));
    else if ((cp >= 0x80 && cp <= 0x9F) || isBidiControl(cp))
      appendEscape(out, "\\u%04x", static_cast<unsigned>(cp));
    else
      out.append(text.substr(at, static_cast<std::size_t>(c.length)));
    at += static_cast<std::size_t>(c.length);
  }
  return out;
}

}  // namespace tildeshow
