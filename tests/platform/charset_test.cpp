// The one table of glyphs by character set: UTF-8, the two Latin sets where
// they have the glyph, and ASCII stand-ins that never say something else.

#include "platform/charset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tildeshow {
namespace {

TEST(Charset, TheLocalesCodesetNamesIt) {
  const std::pair<const char*, Charset> cases[] = {
      {"UTF-8", Charset::utf8},           {"utf8", Charset::utf8},
      {"ISO-8859-1", Charset::latin1},    {"iso88591", Charset::latin1},
      {"ISO-8859-15", Charset::latin9},   {"ISO_8859-15", Charset::latin9},
      {"ANSI_X3.4-1968", Charset::ascii}, {"KOI8-R", Charset::ascii},
      {"ISO-8859-2", Charset::ascii},     {"", Charset::ascii},
  };
  for (const auto& [codeset, set] : cases) EXPECT_EQ(charsetOfCodeset(codeset), set) << codeset;
}

TEST(Charset, EachGlyphInEachSet) {
  struct Case {
    uint8_t byte;
    const char* utf8;
    const char* latin1;
    const char* latin9;
    const char* ascii;
  };
  const Case cases[] = {
      {'A', "A", "A", "A", "A"},
      {0x00, " ", " ", " ", " "},
      {0xAB, "\u00BD", "\xBD", "?", "?"},  // one half: not "2"
      {0xAC, "\u00BC", "\xBC", "?", "?"},  // one quarter: not "4"
      {0xFD, "\u00B2", "\xB2", "\xB2", "?"},
      {0x82, "\u00E9", "\xE9", "\xE9", "e"},
      {0x99, "\u00D6", "\xD6", "\xD6", "O"},
      {0xF8, "\u00B0", "\xB0", "\xB0", "?"},
      {0xF1, "\u00B1", "\xB1", "\xB1", "?"},
      {0xE6, "\u00B5", "\xB5", "\xB5", "?"},
      {0xE1, "\u00DF", "\xDF", "\xDF", "?"},
      {0xE3, "\u03C0", "?", "?", "?"},
      {0xC4, "\u2500", "-", "-", "-"},
      {0xB3, "\u2502", "|", "|", "|"},
      {0xC5, "\u253C", "+", "+", "+"},
      {0xCD, "\u2550", "=", "=", "="},
      {0xB0, "\u2591", "#", "#", "#"},
      {0x18, "\u2191", "^", "^", "^"},
      {0x19, "\u2193", "|", "|", "|"},
      {0x01, "\u263A", "*", "*", "*"},
      {0x14, "\u00B6", "\xB6", "\xB6", "?"},
      {0xFF, "\u00A0", "\xA0", "\xA0", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(glyphText(c.byte, Charset::utf8), c.utf8);
    EXPECT_EQ(glyphText(c.byte, Charset::latin1), c.latin1);
    EXPECT_EQ(glyphText(c.byte, Charset::latin9), c.latin9);
    EXPECT_EQ(glyphText(c.byte, Charset::ascii), c.ascii);
  }
}

// Every glyph: a Latin set's own byte wherever it has the glyph, never a
// control byte, and a stand-in that is a letter or a digit only for that
// letter or digit, or a letter with marks for its letter.
TEST(Charset, AStandInIsALetterOrDigitOnlyForThatLetter) {
  std::string accented(256, '\0');
  const auto mark = [&accented](uint8_t from, const char* letters) {
    for (int i = 0; letters[i] != '\0'; ++i) accented[from + i] = letters[i];
  };
  mark(0x80, "CueaaaaceeeiiiAAE");
  mark(0x93, "ooouuyOU");
  mark(0xA0, "aiounN");
  for (const Charset set : {Charset::latin1, Charset::latin9, Charset::ascii}) {
    SCOPED_TRACE(static_cast<int>(set));
    for (int b = 0; b < 256; ++b) {
      const char32_t glyph = kCp437Glyphs[b];
      const std::string out = glyphText(static_cast<uint8_t>(b), set);
      ASSERT_EQ(out.size(), 1u) << b;
      const auto byte = static_cast<uint8_t>(out[0]);
      EXPECT_FALSE(byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) << "a control byte for " << b;
      const auto own = byteOfCodePoint(glyph, set);
      if (own) {
        EXPECT_EQ(byte, *own) << b;
        continue;
      }
      if (std::isalnum(byte)) {
        EXPECT_EQ(byte, accented[b]) << "byte " << b << " stands in as " << out;
      }
    }
  }
  // The sets differ where ISO 8859-15 gave the fractions' places away.
  EXPECT_EQ(codePointOfByte(0xBD, Charset::latin1), U'\u00BD');
  EXPECT_EQ(codePointOfByte(0xBD, Charset::latin9), U'\u0153');
  EXPECT_EQ(codePointOfByte(0xE9, Charset::ascii), std::nullopt);
}

}  // namespace
}  // namespace tildeshow
