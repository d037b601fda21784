// The source text converter: UTF-8 to code page 437, line ends, tabs.

#include "authoring/source_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tildeshow {
namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

SourceText convert(const std::string& source, SourceEncoding encoding = SourceEncoding::automatic,
                   int tabs = 8) {
  return convertSource(bytesOf(source), {encoding, tabs});
}

struct ConversionCase {
  const char* utf8;
  std::vector<uint8_t> cp437;  // the line's bytes before its CR LF
};

TEST(SourceText, Utf8CharactersBecomeTheirCodePage437Bytes) {
  const std::vector<ConversionCase> cases = {
      {"╔═╗║╚╝", {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}},
      {"┌─┐│└┘├┤┬┴┼", {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5}},
      {"░▒▓█▀▄■", {0xB0, 0xB1, 0xB2, 0xDB, 0xDF, 0xDC, 0xFE}},
      {"café Größe ñ Å",
       {'c', 'a', 'f', 0x82, ' ', 'G', 'r', 0x94, 0xE1, 'e', ' ', 0xA4, ' ', 0x8F}},
      {"☺☻♥♦♣♠•", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
      {"↑↓→←▲▼⌂", {0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x7F}},
      {"β µ μ ½ ° ±", {0xE1, ' ', 0xE6, ' ', 0xE6, ' ', 0xAB, ' ', 0xF8, ' ', 0xF1}},
      {"\xC2\xA0~", {0xFF, '~'}},
      {"\xEF\xBB\xBF"
       "é",
       {0x82}},  // a byte order mark is dropped
  };
  for (const auto& c : cases) {
    const SourceText text = convert(c.utf8);
    ASSERT_EQ(text.error, "") << c.utf8;
    std::vector<uint8_t> expected = c.cp437;
    expected.push_back('\r');
    expected.push_back('\n');
    EXPECT_EQ(text.text, expected) << c.utf8;
    EXPECT_TRUE(text.convertedFromUtf8) << c.utf8;
  }
}

TEST(SourceText, UnmappableCharacterIsRefusedWithItsPosition) {
  const SourceText snowman = convert("first line\nab☃cd\n");
  EXPECT_TRUE(snowman.text.empty());
  EXPECT_NE(snowman.error.find("line 2, column 3"), std::string::npos) << snowman.error;
  EXPECT_NE(snowman.error.find("U+2603"), std::string::npos) << snowman.error;

  // The glyphs of CR and LF exist, but a line cannot hold those bytes.
  const SourceText note = convert("tab\there ♪\n");
  EXPECT_NE(note.error.find("line 1, column 10"), std::string::npos) << note.error;
  EXPECT_NE(note.error.find("U+266A"), std::string::npos) << note.error;
}

TEST(SourceText, EncodingChoosesHowBytesAreRead) {
  // Not valid UTF-8: automatic takes the bytes as they are, utf-8 refuses.
  const SourceText raw = convert("a\x82z\n");
  EXPECT_EQ(raw.text, (std::vector<uint8_t>{'a', 0x82, 'z', '\r', '\n'}));
  EXPECT_FALSE(raw.convertedFromUtf8);
  const SourceText refused = convert("ok\na\x82z\n", SourceEncoding::utf8);
  EXPECT_NE(refused.error.find("line 2, column 2"), std::string::npos) << refused.error;
  // cp437 takes even valid UTF-8 byte for byte.
  const SourceText bytes = convert("é\n", SourceEncoding::cp437);
  EXPECT_EQ(bytes.text, (std::vector<uint8_t>{0xC3, 0xA9, '\r', '\n'}));
  // Overlong forms and surrogates are not UTF-8.
  EXPECT_NE(convert("\xC0\xAF", SourceEncoding::utf8).error, "");
  EXPECT_NE(convert("\xED\xA0\x80", SourceEncoding::utf8).error, "");
}

TEST(SourceText, EveryLineEndBecomesCrLf) {
  struct Case {
    const char* source;
    const char* stored;
    uint32_t lines;
  };
  const std::vector<Case> cases = {
      {"", "", 0},
      {"a", "a\r\n", 1},
      {"a\n", "a\r\n", 1},
      {"a\nb", "a\r\nb\r\n", 2},
      {"a\r\nb\r\n", "a\r\nb\r\n", 2},
      {"a\rb\r", "a\r\nb\r\n", 2},
      {"a\n\rb", "a\r\n\r\nb\r\n", 3},  // LF, then a lone CR: an empty line between
      {"a\r\n\r\n", "a\r\n\r\n", 2},
      {"\n", "\r\n", 1},
      {"x\r\ny\rz\n", "x\r\ny\r\nz\r\n", 3},
  };
  for (const auto& c : cases) {
    const SourceText text = convert(c.source);
    EXPECT_EQ(std::string(text.text.begin(), text.text.end()), c.stored) << c.source;
    EXPECT_EQ(text.lineCount, c.lines) << c.source;
  }
}

TEST(SourceText, TabsExpandToTheNextStopOrStayBytes) {
  struct Case {
    const char* source;
    int tabs;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"\tx", 8, "        x"},
      {"abc\tx", 4, "abc x"},
      {"abcd\tx", 4, "abcd    x"},
      {"a\t\tb", 3, "a     b"},
      {"\tx", 0, "\tx"},
      {"é\tx", 4, "\x82   x"},  // a converted character takes one column
  };
  for (const auto& c : cases) {
    const SourceText text = convert(c.source, SourceEncoding::automatic, c.tabs);
    EXPECT_EQ(std::string(text.text.begin(), text.text.end()), std::string(c.stored) + "\r\n")
        << c.source << " tabs " << c.tabs;
  }
  // Columns point back into the source: the x after the tab is column 2.
  const SourceText text = convert("\tx");
  ASSERT_EQ(text.sourceColumns.size(), text.text.size());
  EXPECT_EQ(text.sourceColumns[8], 2u);
}

TEST(SourceText, StoredTextWrittenAsUtf8ComesBackTheSame) {
  // Every byte a line can hold, through the UTF-8 view and back.
  std::vector<uint8_t> stored;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') stored.push_back(static_cast<uint8_t>(b));
  stored.push_back('\r');
  stored.push_back('\n');
  const std::string utf8 = cp437ToUtf8(stored);
  EXPECT_EQ(utf8.back(), '\n');
  EXPECT_NE(utf8.find("╔"), std::string::npos);
  const SourceText again = convertSource(bytesOf(utf8), {SourceEncoding::utf8, 0});
  ASSERT_EQ(again.error, "");
  EXPECT_EQ(again.text, stored);
}

TEST(SourceText, TitleLineConvertsAndRefusesLineEnds) {
  EXPECT_EQ(convertLine("Größe ═", SourceEncoding::automatic).bytes,
            (std::vector<uint8_t>{'G', 'r', 0x94, 0xE1, 'e', ' ', 0xCD}));
  EXPECT_NE(convertLine("two\nlines", SourceEncoding::automatic).error, "");
  const ConvertedLine snow = convertLine("ab☃", SourceEncoding::automatic);
  EXPECT_NE(snow.error.find("column 3"), std::string::npos) << snow.error;
}

}  // namespace
}  // namespace tildeshow
