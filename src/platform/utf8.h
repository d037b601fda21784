#pragma once
// UTF-8, as the terminal and the authors' texts speak it: the one encoder
// and decoder of the project, beside the code page 437 table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tildeshow::utf8 {

// Appends the encoding of one code point.
inline void append(std::string& out, char32_t cp) {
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

inline std::string encode(char32_t cp) {
  std::string out;
  append(out, cp);
  return out;
}

// How many bytes a character that starts with `lead` takes: 1 to 4, or 0
// when no well-formed character starts so.
constexpr int sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

struct Decoded {
  char32_t codePoint = 0;
  int length = 0;  // bytes taken; 0: not well-formed UTF-8 here
};

// The character at `at`: overlong forms, surrogates, values past U+10FFFF
// and cut sequences are not well formed.
constexpr Decoded decode(const uint8_t* bytes, std::size_t size, std::size_t at) {
  const uint8_t lead = bytes[at];
  const int length = sequenceLength(lead);
  if (length == 0 || at + static_cast<std::size_t>(length) > size) return {};
  if (length == 1) return {lead, 1};
  char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int i = 1; i < length; ++i) {
    const uint8_t next = bytes[at + static_cast<std::size_t>(i)];
    if ((next & 0xC0) != 0x80) return {};
    value = value << 6 | (next & 0x3F);
  }
  constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {};
  return {value, length};
}

inline Decoded decode(std::string_view text, std::size_t at) {
  return decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), at);
}

// A text of code points as UTF-8.
inline std::string fromCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t cp : text) append(out, cp);
  return out;
}

// UTF-8 as code points; a byte that starts no well-formed character becomes
// U+FFFD, one per byte.
inline std::u32string toCodePoints(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded c = decode(bytes, at);
    out += c.length == 0 ? U'\uFFFD' : c.codePoint;
    at += c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
  }
  return out;
}

}  // namespace tildeshow::utf8
