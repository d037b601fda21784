#pragma once
// The bytes that mean something in a document's text, in the markup and at
// the keyboard. Every other byte of a text is a glyph.

#include <cstdint>

namespace tildeshow::bytes {

inline constexpr uint8_t kNul = 0x00;
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;  // Ctrl+Z ends a DOS text listing
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kDollar = '$';  // ends a DOS display string
inline constexpr uint8_t kHash = '#';
inline constexpr uint8_t kSlash = '/';
inline constexpr uint8_t kOpenBrace = '{';
inline constexpr uint8_t kCloseBrace = '}';
inline constexpr uint8_t kTilde = '~';
inline constexpr uint8_t kDelete = 0x7F;

// A digit of a colour in the markup (~4E): 0-9, A-F or a-f.
constexpr bool isHexDigit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

}  // namespace tildeshow::bytes
