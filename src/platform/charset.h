#pragma once
// The character set a reader's terminal or pipe takes, and the bytes that
// show each code page 437 glyph in it: one table for the screen, the window
// title, the notices and the text written out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace tildeshow {

enum class Charset : uint8_t {
  utf8,    // every glyph as its Unicode character
  latin1,  // ISO 8859-1: its own byte where it has the glyph
  latin9,  // ISO 8859-15, the same but for the eight places it gave to others
  ascii,   // anything else: ASCII stand-ins
};
inline constexpr int kCharsets = 4;

// The set a locale's codeset names (nl_langinfo(CODESET): "UTF-8",
// "ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968"...), in any case and with or
// without its dashes; ASCII for every other.
Charset charsetOfCodeset(std::string_view codeset);

// The ASCII stand-in of each glyph. A stand-in never says something else:
// an accented letter becomes its letter, a line of a box "-", "|", "+" or
// "=", a shade or block "#", an arrow or a triangle "^", "|", "<" or ">";
// a glyph with no look-alike is "?" (written "\?" below, where two would
// make a trigraph). No other glyph becomes a letter or a digit.
inline constexpr std::string_view kAsciiStandIns =
    " **********\?\?\?\?*><|!\?\?-|^|><+-^|"
    " !\"#$%&'()*+,-./0123456789:;<=>\?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~\?"
    "CueaaaaceeeiiiAAE\?\?ooouuyOU\?\?\?\?\?"
    "aiounN\?\?\?--\?\?!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?=\?\?\?\?\?/~\?..\?\?\?# ";
static_assert(kAsciiStandIns.size() == 256);

// The bytes of one glyph in one set: at most three (UTF-8 of the Basic
// Multilingual Plane, where every code page 437 glyph lies).
struct GlyphBytes {
  std::array<char, 3> bytes{};
  uint8_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// The code point a byte of the set stands for (ISO 8859-1 and -15; ASCII and
// UTF-8 take only bytes below 0x80 this way).
constexpr std::optional<char32_t> codePointOfByte(uint8_t byte, Charset set) {
  if (byte < 0x80) return byte;
  if (byte < 0xA0 || (set != Charset::latin1 && set != Charset::latin9)) return std::nullopt;
  if (set == Charset::latin9) {
    switch (byte) {
      case 0xA4:
        return U'\u20AC';
      case 0xA6:
        return U'\u0160';
      case 0xA8:
        return U'\u0161';
      case 0xB4:
        return U'\u017D';
      case 0xB8:
        return U'\u017E';
      case 0xBC:
        return U'\u0152';
      case 0xBD:
        return U'\u0153';
      case 0xBE:
        return U'\u0178';
      default:
        break;
    }
  }
  return byte;
}

// The byte of the set that shows a code point, where it has one.
constexpr std::optional<uint8_t> byteOfCodePoint(char32_t cp, Charset set) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  if (set != Charset::latin1 && set != Charset::latin9) return std::nullopt;
  // ISO 8859-15's own eight are none of code page 437's glyphs.
  if (cp < 0xA0 || cp > 0xFF) return std::nullopt;
  if (codePointOfByte(static_cast<uint8_t>(cp), set) != cp) return std::nullopt;
  return static_cast<uint8_t>(cp);
}

namespace charset_detail {

constexpr std::array<GlyphBytes, 256> glyphTable(Charset set) {
  std::array<GlyphBytes, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    GlyphBytes& g = t[b];
    const char32_t cp = kCp437Glyphs[b];
    if (set == Charset::utf8 && cp >= 0x80) {
      if (cp < 0x800) {
        g.bytes = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        g.size = 2;
      } else {
        g.bytes = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                   static_cast<char>(0x80 | (cp & 0x3F))};
        g.size = 3;
      }
    } else if (const auto own = byteOfCodePoint(cp, set)) {
      g.bytes[0] = static_cast<char>(*own);
      g.size = 1;
    } else {
      g.bytes[0] = kAsciiStandIns[b];
      g.size = 1;
    }
  }
  return t;
}

inline constexpr std::array<std::array<GlyphBytes, 256>, kCharsets> kGlyphTables = {
    glyphTable(Charset::utf8), glyphTable(Charset::latin1), glyphTable(Charset::latin9),
    glyphTable(Charset::ascii)};

}  // namespace charset_detail

// Each byte's glyph in a set, made when the program is built.
constexpr const std::array<GlyphBytes, 256>& glyphsIn(Charset set) {
  return charset_detail::kGlyphTables[static_cast<std::size_t>(set)];
}

inline std::string glyphText(uint8_t byte, Charset set) {
  return std::string(glyphsIn(set)[byte].view());
}

}  // namespace tildeshow
