// The text as a reader sees it: the markup out, hidden text as the screen
// leaves it, in the reader's character set.

#include "platform/reader_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tildeshow {
namespace {

std::string read(const std::string& text, HiddenText hidden) {
  return readerText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), hidden);
}

TEST(ReaderText, HiddenTextIsBlankAsOnTheScreen) {
  const HiddenText blank{true, 3};
  const std::pair<std::string, std::string> cases[] = {
      {"~/Osecret~/N shown", std::string(6, ' ') + " shown"},
      {"a ~/Oat the end\r\nnext", "a \n"},      // a line's end does not end the hiding
      {"~/Ox\r\ny\r\nz\r\nw ~/N", "\n\n\nw "},  // where a page begins it ends
      {"~/O~~ and ~{ too~/N.", std::string(11, ' ') + "."},
      {"keep ~1Fspaces  \r\n", "keep spaces  \n"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(text, blank), expected) << text;
  EXPECT_EQ(read("~/Osecret~/N shown", {}), "secret shown");
}

TEST(ReaderText, InTheReadersCharacterSet) {
  const std::string text = "\xAB\xC4\xAB\n\x82t\xE9";
  EXPECT_EQ(readerTextIn(text, Charset::utf8), "\u00BD\u2500\u00BD\n\u00E9t\u0398");
  EXPECT_EQ(readerTextIn(text, Charset::latin1), "\xBD-\xBD\n\xE9t?");
  EXPECT_EQ(readerTextIn(text, Charset::ascii), "?-?\net?");
}

}  // namespace
}  // namespace tildeshow
