// The theme file: colours by name, every bad line named with its place.

#include "authoring/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tildeshow {
namespace {

TEST(Theme, FileOverridesTheNamedColoursOnly) {
  const ThemeReading reading = readTheme(
      "# my colours\n"
      "\n"
      "heading1 = 4E\r\n"
      "  codeblock=0a  \n"
      "body = 07\n"
      "body = 70\n",  // a later line wins
      "my.theme");
  EXPECT_EQ(reading.errors, std::vector<std::string>{});
  Theme expected;
  expected.heading1 = 0x4E;
  expected.codeBlock = 0x0A;
  expected.body = 0x70;
  EXPECT_EQ(reading.theme, expected);
}

TEST(Theme, EveryBadLineIsReportedWithItsPlace) {
  const ThemeReading reading = readTheme(
      "heading1 = 4E\n"
      "heading7 = 1E\n"
      "strong 1E\n"
      "emphasis = 1G\n"
      "code = 123\n"
      "link =\n",
      "bad.theme");
  EXPECT_EQ(reading.errors,
            (std::vector<std::string>{
                "bad.theme:2: error: unknown theme entry \"heading7\" (known: body, heading1, "
                "heading2, heading3, emphasis, strong, code, codeblock, quote, link, rule, table, "
                "menukey, underline)",
                "bad.theme:3: error: expected NAME = COLOUR, as in \"heading1 = 1E\"",
                "bad.theme:4: error: \"1G\" is not a colour: two hexadecimal digits, background "
                "then foreground, as in 1F",
                "bad.theme:5: error: \"123\" is not a colour: two hexadecimal digits, background "
                "then foreground, as in 1F",
                "bad.theme:6: error: \"\" is not a colour: two hexadecimal digits, background "
                "then foreground, as in 1F",
            }));
  EXPECT_EQ(reading.theme.heading1, 0x4E);  // the good line still counts
  EXPECT_EQ(reading.theme.emphasis, Theme{}.emphasis);
}

}  // namespace
}  // namespace tildeshow
