#pragma once
// The walk over the document's lines that text searches and label jumps
// share, and the two line matchers. Private to the prompts and their tests.

#include <cstdint>
#include <optional>
#include <span>

#include "image/document_image.h"

namespace tildeshow {

// Where a scan stopped: the line and the column (a byte offset in the line).
struct ScanHit {
  int16_t line = 0;
  uint16_t column = 0;
  friend bool operator==(const ScanHit&, const ScanHit&) = default;
};

// The address where `text` (upper-cased, a to z folded on the line's side
// too) first occurs from `position` on, before the line's CR.
std::optional<uint16_t> matchLine(const DocumentImage& doc, uint16_t position,
                                  std::span<const uint8_t> text);

// The address of the tilde of the first label marker "~#k" from `position` on,
// before the line's CR. A doubled tilde is a literal one and begins no marker.
std::optional<uint16_t> findLabelInLine(const DocumentImage& doc, uint16_t position,
                                        uint8_t labelChar);

// Lines 0 to entryCount - 2 only: the LineTable's last entry is the end of
// the text, not a line.
inline int lastLine(const DocumentImage& doc) {
  return doc.entryCount() - 2;
}

// True when the line has a byte at `column` before its CR.
bool lineReaches(const DocumentImage& doc, int line, int column);

// Tries line startLine from startColumn, then the lines after it, then wraps
// around to lines 0 to startLine, each from its first byte. `matcher` takes an
// address and gives the address of what it found.
template <typename Matcher>
std::optional<ScanHit> scanDocument(const DocumentImage& doc, int startLine, int startColumn,
                                    Matcher matcher) {
  const int last = lastLine(doc);
  auto tryLine = [&](int line, int column) -> std::optional<ScanHit> {
    const uint16_t start = doc.lineStart(static_cast<int16_t>(line));
    const std::optional<uint16_t> found = matcher(static_cast<uint16_t>(start + column));
    if (!found) return std::nullopt;
    return ScanHit{static_cast<int16_t>(line), static_cast<uint16_t>(*found - start)};
  };
  if (startLine >= 0 && startLine <= last && lineReaches(doc, startLine, startColumn))
    if (auto hit = tryLine(startLine, startColumn)) return hit;
  for (int line = startLine + 1 < 0 ? 0 : startLine + 1; line <= last; ++line)
    if (auto hit = tryLine(line, 0)) return hit;
  // The start line is looked at again in whole: a match before startColumn
  // is found now.
  const int wrapEnd = startLine < last ? startLine : last;
  for (int line = 0; line <= wrapEnd; ++line)
    if (auto hit = tryLine(line, 0)) return hit;
  return std::nullopt;
}

}  // namespace tildeshow
