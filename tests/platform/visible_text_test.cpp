#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tildeshow::test {
namespace {

TEST(VisibleText, WhatWouldActOnATerminalIsWrittenAsAnEscape) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      {"Stra\xc3\x9f"
       "e \xe2\x94\x80 \xe2\x9c\x93",
       "Stra\xc3\x9f"
       "e \xe2\x94\x80 \xe2\x9c\x93"},
      {"a\\b", "a\\b"},
      // a clipboard write, a title change and a screen clear
      {"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {"\x1b]0;owned\x1b\\", "\\x1b]0;owned\\x1b\\"},
      {"\x1b[2J", "\\x1b[2J"},
      {"line\r\nchecks passed", "line\\x0d\\x0achecks passed"},
      {"tab\tdel\x7f", "tab\\x09del\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      // C1 controls: CSI and NEL as UTF-8, and as lone Latin-1 bytes
      {"\xc2\x9b"
       "31m\xc2\x85",
       "\\u009b31m\\u0085"},
      {"\x9b"
       "31m",
       "\\x9b31m"},
      // the reading direction turned round, and its kin
      {"evil\xe2\x80\xaetxt.exe", "evil\\u202etxt.exe"},
      {"\xe2\x81\xa6x\xe2\x81\xa9 \xe2\x80\x8f \xd8\x9c", "\\u2066x\\u2069 \\u200f \\u061c"},
      // bytes that start no well-formed character
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xe2\x94", "\\xe2\\x94"},
  };
  for (const Case& c : cases) EXPECT_EQ(visibleText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace tildeshow::test
