// The one UTF-8 codec: what it takes as well formed, and round trips.

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace tildeshow {
namespace {

TEST(Utf8, DecodesWellFormedAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    char32_t codePoint;
    int length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x96\x91", U'\u2591', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xE0\x80\xAF", 0, 0},      // overlong slash
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xE2\x96", 0, 0},          // cut short
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC3(", 0, 0},             // a lead without its continuation
  };
  for (const Case& c : cases) {
    const utf8::Decoded d = utf8::decode(c.bytes, 0);
    EXPECT_EQ(d.length, c.length) << "bytes of length " << c.bytes.size();
    if (c.length > 0) {
      EXPECT_EQ(d.codePoint, c.codePoint);
    }
  }
}

TEST(Utf8, EveryGlyphRoundTrips) {
  for (const char32_t glyph : kCp437Glyphs) {
    const std::string bytes = utf8::encode(glyph);
    const utf8::Decoded d = utf8::decode(bytes, 0);
    EXPECT_EQ(d.codePoint, glyph);
    EXPECT_EQ(static_cast<std::size_t>(d.length), bytes.size());
  }
}

}  // namespace
}  // namespace tildeshow
