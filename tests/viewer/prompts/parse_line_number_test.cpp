// The line number parser reads the four positions of the field as a small
// state machine: up to three leading spaces, then one to four digits.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "viewer/field_buffer.h"
#include "viewer/prompts/prompts.h"

namespace tildeshow {
namespace {

struct ParseCase {
  std::string text;  // the field's characters, at most four
  std::optional<uint16_t> expected;
};

FieldBuffer<4> fieldOf(const std::string& text) {
  FieldBuffer<4> field;
  for (std::size_t i = 0; i < text.size(); ++i) field.at(i) = static_cast<uint8_t>(text[i]);
  return field;
}

TEST(ParseLineNumber, WorkedResults) {
  const ParseCase cases[] = {
      {"12", 12},
      {" 12", 12},
      {"1 2", 1},  // the space ends the number
      {"  1", 1},
      {"   1", 1},
      {"    ", std::nullopt},
      {" ", std::nullopt},
      {"0", 0},
      {"0123", 123},
      {"12a", std::nullopt},
      {"12 a", 12},  // nothing after the ending space is read
      {"9999", 9999},
      {"-5", std::nullopt},
      // Beyond the worked table: the edges of the machine.
      {"1234", 1234},
      {"   ", std::nullopt},  // spaces then the end of the text
      {" 123", 123},          // three digits after a space reach the last position
      {"a", std::nullopt},
      {"\x1f", std::nullopt},
      {"/", std::nullopt},  // 0x2F and 0x3A lie just outside the digits
      {":", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    const FieldBuffer<4> field = fieldOf(c.text);
    EXPECT_EQ(parseLineNumber(field.raw()), c.expected) << "field \"" << c.text << "\"";
  }
}

TEST(ParseLineNumber, NeverReadsTheTerminator) {
  // A stray byte in the terminator must not join the number.
  FieldBuffer<4> field = fieldOf("1234");
  field.bytes[5] = '5';
  EXPECT_EQ(parseLineNumber(field.raw()), std::optional<uint16_t>(1234));
  field = fieldOf("   7");
  field.bytes[5] = '8';
  EXPECT_EQ(parseLineNumber(field.raw()), std::optional<uint16_t>(7));
}

}  // namespace
}  // namespace tildeshow
