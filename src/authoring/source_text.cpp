#include "authoring/source_text.h"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "authoring/encodings.h"
#include "platform/cp437.h"
#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

using bytes::kCarriageReturn;
using bytes::kLineFeed;
using bytes::kTab;

// Characters authors type for a glyph the code page shows under another name.
constexpr std::array<std::pair<char32_t, uint8_t>, 5> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta: the sharp s glyph doubles as beta
    {0x03BC, 0xE6},  // Greek mu: the micro sign
    {0x2126, 0xEA},  // ohm sign: capital omega
    {0x2211, 0xE4},  // summation: capital sigma
    {0x2205, 0xED},  // empty set: phi
}};

const std::unordered_map<char32_t, uint8_t>& reverseTable() {
  static const auto table = [] {
    std::unordered_map<char32_t, uint8_t> map;
    for (int byte = 0x01; byte < 0x100; ++byte) {
      if (byte == kCarriageReturn || byte == kLineFeed) continue;
      map.emplace(kCp437Glyphs[byte], static_cast<uint8_t>(byte));
    }
    for (const auto& [codePoint, byte] : kAliases) map.emplace(codePoint, byte);
    return map;
  }();
  return table;
}

// One decoded character of the source: its code point (or byte, for text
// taken as it is) and how many bytes it took; length 0: not valid UTF-8.
using utf8::Decoded;

Decoded decodeAt(std::span<const uint8_t> source, size_t at) {
  return utf8::decode(source.data(), source.size(), at);
}

bool isValidUtf8(std::span<const uint8_t> bytes, bool& hasNonAscii) {
  hasNonAscii = false;
  for (size_t at = 0; at < bytes.size();) {
    const Decoded d = decodeAt(bytes, at);
    if (d.length == 0) return false;
    if (d.length > 1) hasNonAscii = true;
    at += d.length;
  }
  return true;
}

std::string describe(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  std::string text = name;
  if (cp >= bytes::kSpace && cp != bytes::kDelete && !(cp >= 0x80 && cp < 0xA0)) {
    text += " \"";
    utf8::append(text, cp);
    text += '"';
  }
  return text;
}

std::string position(uint32_t line, uint32_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

bool decideUtf8(std::span<const uint8_t> source, SourceEncoding encoding) {
  if (encoding == SourceEncoding::utf8) return true;
  if (encoding != SourceEncoding::automatic) return false;
  bool hasNonAscii = false;
  return isValidUtf8(source, hasNonAscii) && hasNonAscii;
}

// A byte of a single-byte text as code page 437: as it is, or for Latin-1
// and Windows-1252 the code page's byte of its character.
std::optional<uint8_t> singleByte(uint8_t byte, SourceEncoding encoding) {
  if (byte < 0x80 ||
      (encoding != SourceEncoding::latin1 && encoding != SourceEncoding::windows1252))
    return byte;
  return cp437FromCodePoint(codePointOf(byte, encoding));
}

std::string notUtf8(uint8_t byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", byte);
  return std::string("not valid UTF-8 (byte ") + name + ")";
}

std::string noCp437Form(char32_t cp) {
  const bool lineEndGlyph = cp == kCp437Glyphs[kCarriageReturn] || cp == kCp437Glyphs[kLineFeed];
  return describe(cp) + (lineEndGlyph ? " is the glyph of a line-end byte, which a line cannot hold"
                                      : " has no code page 437 form");
}

}  // namespace

std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint) {
  if (codePoint == kCarriageReturn || codePoint == kLineFeed) return std::nullopt;
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  const auto& table = reverseTable();
  const auto found = table.find(codePoint);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

SourceText convertSource(std::span<const uint8_t> source, const SourceOptions& options) {
  SourceText result;
  const bool utf8 = decideUtf8(source, options.encoding);
  result.convertedFromUtf8 = utf8;
  size_t at = 0;
  if (utf8 && source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF)
    at = 3;  // a byte order mark is no part of the text

  uint32_t line = 1;
  uint32_t column = 1;     // of the next source character
  uint32_t lineBytes = 0;  // bytes stored for the current line so far
  auto store = [&](uint8_t byte) {
    result.text.push_back(byte);
    result.sourceColumns.push_back(column);
    ++lineBytes;
  };
  auto endLine = [&] {
    result.text.push_back(kCarriageReturn);
    result.text.push_back(kLineFeed);
    result.sourceColumns.push_back(column);
    result.sourceColumns.push_back(column);
    ++result.lineCount;
    ++line;
    column = 1;
    lineBytes = 0;
  };
  auto fail = [&](std::string what) {
    result.error = position(line, column) + what;
    result.text.clear();
    result.sourceColumns.clear();
    result.lineCount = 0;
    return result;
  };

  bool lineOpen = false;  // the current line has at least one character
  while (at < source.size()) {
    Decoded d{source[at], 1};
    if (utf8) {
      d = decodeAt(source, at);
      if (d.length == 0) return fail(notUtf8(source[at]));
    }
    at += d.length;
    if (d.codePoint == kCarriageReturn) {
      if (at < source.size() && source[at] == kLineFeed) ++at;
      endLine();
      lineOpen = false;
      continue;
    }
    if (d.codePoint == kLineFeed) {
      endLine();
      lineOpen = false;
      continue;
    }
    lineOpen = true;
    if (d.codePoint == kTab && options.tabWidth > 0) {
      const uint32_t width = static_cast<uint32_t>(options.tabWidth);
      do store(' ');
      while (lineBytes % width != 0);
      ++column;
      continue;
    }
    const auto byte = utf8 ? cp437FromCodePoint(d.codePoint)
                           : singleByte(static_cast<uint8_t>(d.codePoint), options.encoding);
    if (!byte)
      return fail(noCp437Form(
          utf8 ? d.codePoint : codePointOf(static_cast<uint8_t>(d.codePoint), options.encoding)));
    store(*byte);
    ++column;
  }
  if (lineOpen) endLine();
  return result;
}

ConvertedLine convertLine(std::string_view source, SourceEncoding encoding) {
  ConvertedLine result;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(source.data()),
                                       source.size());
  const bool utf8 = decideUtf8(bytes, encoding);
  uint32_t column = 1;
  for (size_t at = 0; at < bytes.size(); ++column) {
    Decoded d{bytes[at], 1};
    if (utf8) {
      d = decodeAt(bytes, at);
      if (d.length == 0) {
        result.error = "column " + std::to_string(column) + ": not valid UTF-8";
        result.bytes.clear();
        return result;
      }
    }
    at += d.length;
    if (d.codePoint == kCarriageReturn || d.codePoint == kLineFeed) {
      result.error = "column " + std::to_string(column) + ": a line end cannot be part of it";
      result.bytes.clear();
      return result;
    }
    const auto byte = utf8 ? cp437FromCodePoint(d.codePoint)
                           : singleByte(static_cast<uint8_t>(d.codePoint), encoding);
    if (!byte) {
      result.error =
          "column " + std::to_string(column) + ": " +
          describe(utf8 ? d.codePoint : codePointOf(static_cast<uint8_t>(d.codePoint), encoding)) +
          " has no code page 437 form";
      result.bytes.clear();
      return result;
    }
    result.bytes.push_back(*byte);
  }
  return result;
}

}  // namespace tildeshow
