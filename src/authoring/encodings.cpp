#include "authoring/encodings.h"

#include <array>
#include <cstring>

#include "authoring/clusters.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

// Windows-1252 from 0x80 to 0x9F; from 0xA0 on it is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t readAs(uint8_t byte, SourceEncoding encoding) {
  if (encoding == SourceEncoding::cp437) return byte < 0x80 ? byte : kCp437Glyphs[byte];
  return codePointOf(byte, encoding);
}

bool isAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isLatinLetter(char32_t c) {
  if (c < 0x80) return isAsciiLetter(c);
  return (c < 0x250 || (c >= 0x1E00 && c < 0x1F00)) && isLetter(c);
}

bool isBoxDrawing(char32_t c) {
  return c >= 0x2500 && c <= 0x25A0;  // lines, blocks, shades and the square
}

bool isTypographic(char32_t c) {
  return (c >= 0x2010 && c <= 0x2027) || c == 0x2030 || c == 0x2039 || c == 0x203A || c == 0x20AC ||
         c == 0x2122 || c == 0x00AB || c == 0x00BB;
}

// How much a character past ASCII, between two others, looks like text.
int plausibility(char32_t before, char32_t c, char32_t after) {
  if (c >= 0x80 && c < 0xA0) return -4;  // a C1 control: no text has one
  const int asciiLetters = isAsciiLetter(before) + isAsciiLetter(after);
  const int letters = isLatinLetter(before) + isLatinLetter(after);
  if (isBoxDrawing(c)) {
    if (isBoxDrawing(before) || isBoxDrawing(after)) return 2;
    return letters == 0 ? 1 : letters == 2 ? -1 : 0;
  }
  if (isLatinLetter(c)) {
    if (isUpperCase(c) && isLatinLetter(before) && !isUpperCase(before)) return -1;
    if (asciiLetters == 0) return 0;
    return letters == 2 ? 2 : 1;
  }
  if (isTypographic(c)) {
    // Within a word only an apostrophe or a hyphen.
    const bool inWord = c == 0x2019 || c == 0x2010 || c == 0x2011;
    if (asciiLetters == 2) return inWord ? 2 : -1;
    return letters == 1 ? 2 : 1;
  }
  return asciiLetters == 2 ? -1 : 0;  // a Greek letter or a sign within a word
}

constexpr SourceEncoding kReadings[] = {SourceEncoding::cp437, SourceEncoding::latin1,
                                        SourceEncoding::windows1252};

// Each reading's score, in one pass that skips ASCII eight bytes at a time.
// Bytes of well-formed UTF-8 characters count for none: a text of UTF-8
// with a stray byte is told by the stray bytes.
std::array<int, 3> textScores(std::span<const uint8_t> bytes) {
  std::array<int, 3> scores{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint64_t eight;
    if (i + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + i, 8), true) &&
        (eight & 0x8080808080808080u) == 0) {
      i += 7;
      continue;
    }
    if (bytes[i] < 0x80) continue;
    if (const utf8::Decoded c = utf8::decode(bytes.data(), bytes.size(), i); c.length > 1) {
      i += static_cast<size_t>(c.length) - 1;
      continue;
    }
    for (size_t r = 0; r < scores.size(); ++r) {
      const SourceEncoding encoding = kReadings[r];
      const char32_t before = i > 0 ? readAs(bytes[i - 1], encoding) : U' ';
      const char32_t after = i + 1 < bytes.size() ? readAs(bytes[i + 1], encoding) : U' ';
      scores[r] += plausibility(before, readAs(bytes[i], encoding), after);
    }
  }
  return scores;
}

}  // namespace

char32_t codePointOf(uint8_t byte, SourceEncoding encoding) {
  if (encoding == SourceEncoding::windows1252 && byte >= 0x80 && byte < 0xA0)
    return kWindows1252High[byte - 0x80];
  return byte;
}

std::string_view encodingName(SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::utf8:
      return "UTF-8";
    case SourceEncoding::latin1:
      return "Latin-1 (ISO-8859-1)";
    case SourceEncoding::windows1252:
      return "Windows-1252";
    default:
      return "code page 437";
  }
}

SourceEncoding likeliestSingleByteEncoding(std::span<const uint8_t> bytes) {
  // Code page 437 first, then Latin-1 before Windows-1252 (the same where
  // Latin-1 has no controls): the first of the best scores.
  const std::array<int, 3> scores = textScores(bytes);
  size_t best = 0;
  for (size_t r = 1; r < scores.size(); ++r)
    if (scores[r] > scores[best]) best = r;
  return kReadings[best];
}

}  // namespace tildeshow
