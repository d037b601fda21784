#pragma once
// The document's text as a reader sees it, for the page's plain text (screen
// readers, copying, the browser's find): the reader's text of
// platform/reader_text.h in UTF-8, hidden text included. And the short
// texts the page shows outside the screen: the tab's title, a download's
// name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tildeshow::web {

std::string readableText(std::span<const uint8_t> text);

// One line of screen bytes (a title bar, a file name) as the browser shows
// it: each byte as its glyph, NUL as the blank it shows as, the other
// control bytes (0x01-0x1F, 0x7F) left out, no blanks at either end.
std::string readableLine(std::span<const uint8_t> bytes);

// The page's title for a title bar: its readable line, or a stand-in for a
// blank one.
std::string titleText(std::span<const uint8_t> titleBar);
inline constexpr std::string_view kUntitled = "tildeshow document";

// UTF-8 text as HTML in ASCII alone: the markup characters and everything
// beyond ASCII as character references, so the page reads the same in
// whatever character set a server says it is in.
std::string asciiHtml(std::string_view text);

}  // namespace tildeshow::web
