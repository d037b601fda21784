#pragma once
// Turns an author's source text into the document text the image stores:
// code page 437 bytes, every line ending in CR LF. The way back, from stored
// text to UTF-8, is cp437ToUtf8 (platform/cp437_text.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_layout.h"
#include "platform/cp437_text.h"

namespace tildeshow {

enum class SourceEncoding {
  // UTF-8 when the input is valid UTF-8 and not plain ASCII, else the
  // single-byte encoding its bytes look most like (encodings.h)
  automatic,
  utf8,
  cp437,        // bytes as they are
  latin1,       // ISO-8859-1
  windows1252,  // Latin-1 with printable characters at 0x80 to 0x9F
};

struct SourceOptions {
  SourceEncoding encoding = SourceEncoding::automatic;
  int tabWidth = 8;  // 0 keeps tabs as bytes
};

struct SourceText {
  std::vector<uint8_t> text;  // code page 437, every line ending in CR LF
  // For every byte of text, the 1-based column of the source character it
  // came from, so that warnings point into the author's file.
  std::vector<uint32_t> sourceColumns;
  uint32_t lineCount = 0;
  bool convertedFromUtf8 = false;
  std::string error;  // one line, "line L, column C: ..."; empty on success
};

SourceText convertSource(std::span<const uint8_t> source, const SourceOptions& options);

// The longest source text read: 8 MiB, which a book (authoring/book.h) of
// at most its 250 parts holds in all but texts made mostly of empty lines.
// Longer sources are refused before they are read whole, so that no input
// (a device that never ends) uses up memory.
inline constexpr std::size_t kLargestSourceBytes = std::size_t{8} << 20;

// A single line of text (a title): no line ends, no tab expansion.
struct ConvertedLine {
  std::vector<uint8_t> bytes;
  std::string error;  // empty on success
};
ConvertedLine convertLine(std::string_view source, SourceEncoding encoding);

// The code page 437 byte that shows a Unicode character, if there is one.
// CR and LF are never given: they end lines.
std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint);

}  // namespace tildeshow
