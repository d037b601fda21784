// The drawing of one line, one document line and one page, and the view
// operations that move the page by one line.
#include "viewer/screen/screen.h"

#include "platform/text_bytes.h"
#include "viewer/markup/markup.h"
#include "viewer/output/output.h"

namespace tildeshow {

namespace {

using bytes::kCarriageReturn;
using bytes::kLineFeed;
using bytes::kTilde;
using layout::kFirstTextRow;
using layout::kLastTextRow;
using layout::kWindowRows;

// A top line of entryCount - 24 puts the last line, entryCount - 2, on row 23.
constexpr int16_t kLastPageOffset = kWindowRows + 1;
// With 22 lines or fewer (entryCount 23 or less) everything fits from line 0.
constexpr int16_t kFitsWindowEntries = kWindowRows;

int16_t add16(int16_t a, int b) {
  return static_cast<int16_t>(a + b);
}

}  // namespace

DrawResult drawLine(Viewer& v, uint16_t textPosition) {
  if (v.state.quitRequested != layout::kFlagClear) return std::nullopt;
  int column = 0;
  for (;;) {
    // The position is set again before every character: a sequence may have
    // drawn a bar in between.
    setPosition(v, static_cast<uint8_t>(v.state.drawRow), static_cast<uint8_t>(column));
    uint8_t character = v.doc.at(textPosition);
    textPosition = static_cast<uint16_t>(textPosition + 1);
    if (character == kCarriageReturn || character == kLineFeed) return std::nullopt;
    if (character == kTilde) {
      const MarkupStep step = interpretMarkup(v, textPosition);
      textPosition = step.position;
      if (step.reply.kind == MarkupReply::nothingShown) continue;
      if (step.reply.kind == MarkupReply::stopDrawing) return step.reply.action;
    }
    // A hidden character still uses its cell; the cell keeps what it showed.
    if (v.state.textHidden == layout::kFlagClear) writeCell(v, character, v.state.textAttribute);
    if (++column == kScreenColumns) return std::nullopt;
  }
}

DrawResult drawDocumentLine(Viewer& v, int16_t line, uint16_t row) {
  v.state.drawRow = row;
  uint16_t textPosition = v.doc.lineStart(line);
  // Raw bytes: markup among them is not read as markup.
  for (int16_t skipped = 0; skipped < v.state.columnOffset; ++skipped) {
    const uint8_t character = v.doc.at(textPosition);
    textPosition = static_cast<uint16_t>(textPosition + 1);
    if (character == kCarriageReturn || character == kLineFeed) return std::nullopt;
  }
  return drawLine(v, textPosition);
}

DrawResult drawPage(Viewer& v) {
  for (int i = 0; i < kWindowRows; ++i) {
    const int16_t line = static_cast<int16_t>(v.state.topLine + i);
    // The LineTable's last entry only marks the end of the text.
    if (static_cast<int16_t>(line + 1) >= v.doc.entryCount()) return std::nullopt;
    if (DrawResult result = drawDocumentLine(v, line, static_cast<uint16_t>(kFirstTextRow + i)))
      return result;
  }
  return std::nullopt;
}

int16_t lastFullPage(const Viewer& v) {
  return add16(v.doc.entryCount(), -kLastPageOffset);
}

void clampTopLine(Viewer& v) {
  int16_t& top = v.state.topLine;
  if (top < 0) {
    top = 0;
    return;
  }
  if (v.doc.entryCount() <= kFitsWindowEntries) {
    top = 0;
    return;
  }
  if (top > lastFullPage(v)) top = lastFullPage(v);
}

DrawResult lineDown(Viewer& v) {
  if (v.doc.entryCount() <= kFitsWindowEntries || v.state.topLine >= lastFullPage(v))
    return std::nullopt;
  v.state.topLine = add16(v.state.topLine, 1);
  scrollWindowUp(v);
  return drawDocumentLine(v, add16(v.state.topLine, kWindowRows - 1), kLastTextRow);
}

DrawResult lineUp(Viewer& v) {
  v.state.topLine = add16(v.state.topLine, -1);
  scrollWindowDown(v);
  return drawDocumentLine(v, v.state.topLine, kFirstTextRow);
}

}  // namespace tildeshow
