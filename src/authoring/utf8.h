#pragma once
// UTF-8 decoding and encoding for the authoring side, which reads and writes
// source texts as code points.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tildeshow {

// One decoded character: its code point and how many bytes it took.
// length 0: the bytes there are not valid UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
struct Utf8Char {
  char32_t codePoint = 0;
  int length = 0;
};

inline Utf8Char decodeUtf8At(std::string_view bytes, size_t at) {
  const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byteAt(at);
  if (lead < 0x80) return {lead, 1};
  int length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  if (at + length > bytes.size()) return {};
  for (int i = 1; i < length; ++i) {
    const uint8_t next = byteAt(at + i);
    if ((next & 0xC0) != 0x80) return {};
    value = value << 6 | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) appendUtf8(out, cp);
  return out;
}

// Invalid bytes become U+FFFD, one per byte.
inline std::u32string fromUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Utf8Char c = decodeUtf8At(bytes, at);
    out += c.length == 0 ? U'\uFFFD' : c.codePoint;
    at += c.length == 0 ? 1 : c.length;
  }
  return out;
}

}  // namespace tildeshow
