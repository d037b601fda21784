#pragma once
// A stored text as UTF-8, for writing a document's text out: kept here,
// below both the authors' side and the viewer-only program, which each
// write it.

#include <cstdint>
#include <span>
#include <string>

#include "platform/cp437.h"
#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow {

// Stored text as UTF-8: every byte as the glyph the screen shows (NUL stays
// NUL), CR LF as LF. So a text written out this way and made again gives the
// same bytes.
inline std::string cp437ToUtf8(std::span<const uint8_t> text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    if (byte == bytes::kCarriageReturn && i + 1 < text.size() && text[i + 1] == bytes::kLineFeed) {
      out += '\n';
      ++i;
    } else if (byte == 0) {
      out += '\0';
    } else {
      utf8::append(out, kCp437Glyphs[byte]);
    }
  }
  return out;
}

}  // namespace tildeshow
