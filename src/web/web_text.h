#pragma once
// The document's text as a reader sees it, for the page's plain text (screen
// readers, copying, the browser's find): each byte as the glyph the screen
// shows it as, in UTF-8, lines ended by LF, and the markup taken out as the
// viewer takes it out when it draws a line.

#include <cstdint>
#include <span>
#include <string>

namespace tildeshow::web {

std::string readableText(std::span<const uint8_t> text);

}  // namespace tildeshow::web
