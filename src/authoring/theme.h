#pragma once
// The colours a Markdown document is drawn in, and those tildeshow gives a
// text formatted for a pager (a man page's bold and underlined words): one
// attribute byte per part
// (background in the high digit, foreground in the low one, as a colour code
// writes them). A theme file overrides any of them, one per line:
//
//   # comment
//   heading1 = 4E
//
// Names are the field names below; values two hexadecimal digits. A later
// line for the same name wins.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tildeshow {

struct Theme {
  uint8_t body = 0x1F;       // the text window and all plain text
  uint8_t heading1 = 0x1E;   // level 1 headings and the rule under them
  uint8_t heading2 = 0x1A;   // level 2
  uint8_t heading3 = 0x1B;   // levels 3 to 6
  uint8_t emphasis = 0x1D;   // *emphasis*
  uint8_t strong = 0x1E;     // **strong**
  uint8_t code = 0x1A;       // `inline code`
  uint8_t codeBlock = 0x1A;  // fenced and indented code blocks
  uint8_t quote = 0x17;      // the bar beside a block quote
  uint8_t link = 0x13;       // a link's address after its text, or its heading's key
  uint8_t rule = 0x17;       // horizontal rules
  uint8_t table = 0x17;      // the lines of a table
  uint8_t menuKey = 0x1E;    // "F1" to "F10" in the menu
  uint8_t underline = 0x1B;  // underlined words of a text formatted for a pager
  friend bool operator==(const Theme&, const Theme&) = default;
};

// Every entry of the theme file format, in the order the documentation lists them.
struct ThemeEntry {
  const char* name;
  uint8_t Theme::*field;
};
inline constexpr std::array<ThemeEntry, 14> kThemeEntries = {{
    {"body", &Theme::body},
    {"heading1", &Theme::heading1},
    {"heading2", &Theme::heading2},
    {"heading3", &Theme::heading3},
    {"emphasis", &Theme::emphasis},
    {"strong", &Theme::strong},
    {"code", &Theme::code},
    {"codeblock", &Theme::codeBlock},
    {"quote", &Theme::quote},
    {"link", &Theme::link},
    {"rule", &Theme::rule},
    {"table", &Theme::table},
    {"menukey", &Theme::menuKey},
    {"underline", &Theme::underline},
}};

struct ThemeReading {
  Theme theme;
  // One line per fault, "FILE:LINE: error: ..."; the theme holds the good
  // lines' colours.
  std::vector<std::string> errors;
};

// text: the theme file's contents; fileName: how errors name it.
ThemeReading readTheme(std::string_view text, std::string_view fileName, Theme base = {});

}  // namespace tildeshow
