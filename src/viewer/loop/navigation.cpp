// The view over the document: the navigation handlers and the view operations.
// topLine, columnOffset and entryCount are signed 16-bit numbers; every sum
// is taken back to 16 bits so that it wraps as the stored field does.

#include "core/navigation.h"

#include "core/view_loop.h"
#include "screen/screen.h"

namespace tildeshow {

namespace {

constexpr int16_t kPageLines = kWindowRows;
// A top line of entryCount - 24 puts the last line, entryCount - 2, on row 23.
constexpr int16_t kLastPageOffset = kWindowRows + 1;
// With 22 lines or fewer (entryCount 23 or less) everything fits from line 0.
constexpr int16_t kFitsWindowEntries = kWindowRows;

int16_t add16(int16_t a, int b) {
  return static_cast<int16_t>(a + b);
}

int16_t lastFullPage(const Viewer& v) {
  return add16(v.doc.entryCount(), -kLastPageOffset);
}

}  // namespace

Next goHome(Viewer& v) {
  v.state.columnOffset = 0;
  v.state.topLine = 0;
  return Next::restartView;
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

Next leftCommand(Viewer& v) {
  int16_t& offset = v.state.columnOffset;
  offset = add16(offset, -kHorizontalStep);
  if (offset < 0) offset = 0;
  return Next::fullRedraw;
}

Next rightCommand(Viewer& v) {
  int16_t& offset = v.state.columnOffset;
  offset = add16(offset, kHorizontalStep);
  // A larger offset left by a label jump comes back to the limit too.
  if (offset >= kMaxColumnOffset) offset = kMaxColumnOffset;
  return Next::fullRedraw;
}

Next homeCommand(Viewer& v) {
  return goHome(v);
}

Next endCommand(Viewer& v) {
  v.state.columnOffset = 0;
  v.state.topLine = lastFullPage(v);
  clampTopLine(v);
  return Next::fullRedraw;
}

Next pageUpCommand(Viewer& v) {
  // At the top nothing moves, so nothing is drawn.
  if (v.state.topLine == 0) return Next::postDrawChecks;
  v.state.topLine = add16(v.state.topLine, -kPageLines);
  clampTopLine(v);
  return Next::fullRedraw;
}

Next pageDownCommand(Viewer& v) {
  v.state.topLine = add16(v.state.topLine, kPageLines);
  clampTopLine(v);
  return Next::fullRedraw;
}

Next downCommand(Viewer& v) {
  // The status line is redrawn also when the view did not move.
  return continueAfter(v, lineDown(v), Next::statusRedraw);
}

Next upCommand(Viewer& v) {
  if (v.state.topLine == 0) return Next::postDrawChecks;
  return continueAfter(v, lineUp(v), Next::statusRedraw);
}

}  // namespace tildeshow
