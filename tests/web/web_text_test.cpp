// The page's plain text: the glyphs a line shows, without its markup.

#include "web/web_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tildeshow::web {
namespace {

std::string readable(const std::string& text) {
  return readableText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(WebText, MarkupIsTakenOutAsTheViewerDrawsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain\r\nnext\r\n", "plain\nnext\n"},
      {"~~ and ~{", "~ and {"},
      {"a ~4Ewarning~1F b", "a warning b"},
      {"~1x", "1x"},
      {"~#1Start", "Start"},
      {"~#", ""},
      {"x~/Ux ~/Q~/9", "xx "},
      {"~/H{A title}after", "after"},
      {"~/F{F1=Menu}~/Fafter", "after"},
      {"~/X{dir /w}~/{find me} end", " end"},
      {"~/X{cut at the line end\r\nnext", "\nnext"},
      {"~/X no brace", " no brace"},
      {"~/Osecret~/N shown", "secret shown"},
      {"~G0 ~ end~", "~G0 ~ end~"},
      {"\x01\xB0\xDB\x80", "\u263A\u2591\u2588\u00C7"},
      {"~/", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(readable(text), expected) << text;
}

// A title bar or a file name: the glyphs, NUL as a blank, no control bytes,
// no blanks at the ends; a blank title bar gives the stand-in.
TEST(WebText, LinesForTheBrowser) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\0\0  My\0title \0", 15), "My title"},
      {"\x01\x07"
       "Bell\x7F\x1B[0m",
       "Bell[0m"},
      {"Stra\xE1"
       "e \xB0\xDB",
       "Stra\u00DFe \u2591\u2588"},
      {std::string(80, '\0'), ""},
  };
  for (const auto& [bytes, expected] : cases) {
    const std::span line(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(readableLine(line), expected) << bytes;
    EXPECT_EQ(titleText(line), *expected ? expected : kUntitled) << bytes;
  }
}

TEST(WebText, HtmlInAsciiAlone) {
  EXPECT_EQ(asciiHtml("Fish & <chips> \"x\""), "Fish &amp; &lt;chips&gt; &quot;x&quot;");
  EXPECT_EQ(asciiHtml("Stra\u00DFe \u2591 \U0001F600"), "Stra&#xDF;e &#x2591; &#x1F600;");
  // A byte that starts no character stands for the replacement character.
  EXPECT_EQ(asciiHtml("a\xFF"
                      "b\n"),
            "a&#xFFFD;b\n");
}

}  // namespace
}  // namespace tildeshow::web
