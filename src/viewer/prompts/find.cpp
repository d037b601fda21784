// Finding a text and jumping to label markers. Both walk the lines in the
// same order and differ only in what they look for and where they put the
// view.

#include "viewer/prompts/prompts.h"
#include "viewer/prompts/search.h"

namespace tildeshow {

namespace {

using bytes::kCarriageReturn;
using bytes::kHash;
using bytes::kTilde;
using layout::kSearchFieldColumn;

uint8_t foldCase(uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - ('a' - 'A')) : b;
}

// The stored search text as the last search left it: searchLength bytes.
std::span<const uint8_t> storedText(const ViewerState& state) {
  std::size_t n = state.searchLength;
  if (n > state.searchField.maxLength()) n = state.searchField.maxLength();
  return std::span<const uint8_t>(state.searchField.raw()).subspan(1, n);
}

// Moves the view to the start of the line holding the text, if any does.
void searchFrom(Viewer& v, int startLine, int startColumn) {
  const std::span<const uint8_t> text = storedText(v.state);
  const std::optional<ScanHit> hit =
      scanDocument(v.doc, startLine, startColumn,
                   [&](uint16_t position) { return matchLine(v.doc, position, text); });
  if (!hit) return;
  // Not held in the paging range: the found line stands on the first text
  // row even when fewer than 23 lines follow it.
  v.state.topLine = hit->line;
  v.state.columnOffset = 0;
}

}  // namespace

bool lineReaches(const DocumentImage& doc, int line, int column) {
  if (column < 0) return false;
  const uint16_t start = doc.lineStart(static_cast<int16_t>(line));
  for (int i = 0; i <= column; ++i)
    if (doc.at(static_cast<uint16_t>(start + i)) == kCarriageReturn) return false;
  return true;
}

std::optional<uint16_t> matchLine(const DocumentImage& doc, uint16_t position,
                                  std::span<const uint8_t> text) {
  const std::size_t n = text.size();
  if (n == 0) return std::nullopt;
  for (uint16_t p = position;; ++p) {
    const uint8_t b = doc.at(p);
    if (b == kCarriageReturn) return std::nullopt;
    if (foldCase(b) != text[0]) continue;
    std::size_t j = 1;
    for (; j < n; ++j) {
      const uint8_t c = doc.at(static_cast<uint16_t>(p + j));
      // No later start could end before this CR either.
      if (c == kCarriageReturn) return std::nullopt;
      if (foldCase(c) != text[j]) break;
    }
    if (j == n) return p;
    // The scan resumes one byte after the start of the failed attempt.
  }
}

std::optional<uint16_t> findLabelInLine(const DocumentImage& doc, uint16_t position,
                                        uint8_t labelChar) {
  enum class State { plain, afterTilde, afterHash };
  State state = State::plain;
  for (uint16_t p = position;; ++p) {
    const uint8_t b = doc.at(p);
    if (b == kCarriageReturn) return std::nullopt;
    switch (state) {
      case State::plain:
        state = b == kTilde ? State::afterTilde : State::plain;
        break;
      case State::afterTilde:
        // "~~" is one literal tilde: neither of its bytes begins a marker.
        state = b == kHash ? State::afterHash : State::plain;
        break;
      case State::afterHash:
        if (b == labelChar) return static_cast<uint16_t>(p - 2);
        // This tilde may begin a marker of its own.
        state = b == kTilde ? State::afterTilde : State::plain;
        break;
    }
  }
}

Next findCommand(Viewer& v) {
  if (openPrompt(v, v.state.stringPrompt, kSearchFieldColumn, v.state.searchField.raw()) !=
      EditResult::enter)
    return Next::fullRedraw;
  if (v.state.searchField.at(0) == 0) return Next::fullRedraw;
  startSearch(v);
  return Next::fullRedraw;
}

void startSearch(Viewer& v) {
  FieldBuffer<layout::kSearchFieldLength>& field = v.state.searchField;
  uint16_t length = 0;
  while (length < field.maxLength() && field.at(length) != 0) ++length;
  v.state.searchLength = length;
  if (length == 0) return;
  // In place, so the prompt shows the text in capitals when it opens again.
  for (uint16_t i = 0; i < length; ++i) field.at(i) = foldCase(field.at(i));
  searchFrom(v, v.state.topLine, static_cast<int16_t>(v.state.columnOffset + 1));
}

Next continueCommand(Viewer& v) {
  if (v.state.searchField.at(0) == 0) return Next::fullRedraw;
  searchFrom(v, static_cast<int16_t>(v.state.topLine + 1), 0);
  return Next::fullRedraw;
}

Next labelJump(Viewer& v, uint8_t labelChar) {
  const std::optional<ScanHit> hit =
      scanDocument(v.doc, v.state.topLine, static_cast<int16_t>(v.state.columnOffset + 1),
                   [&](uint16_t position) { return findLabelInLine(v.doc, position, labelChar); });
  if (hit) {
    // The page drawer skips columnOffset raw bytes, so the line shows from
    // its marker on. Pressing the key again starts one byte further on and
    // reaches the next marker.
    v.state.topLine = hit->line;
    v.state.columnOffset = static_cast<int16_t>(hit->column);
  }
  return Next::fullRedraw;
}

}  // namespace tildeshow
