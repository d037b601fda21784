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

}  // namespace
}  // namespace tildeshow::web
