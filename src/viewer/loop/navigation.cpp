// The view over the document: the navigation handlers.
// topLine, columnOffset and entryCount are signed 16-bit numbers; every sum
// is taken back to 16 bits so that it wraps as the stored field does.

#include "viewer/loop/navigation.h"

#include "viewer/loop/view_loop.h"
#include "viewer/screen/screen.h"

namespace tildeshow {

namespace {

using layout::kHorizontalStep;
using layout::kMaxColumnOffset;
constexpr int16_t kPageLines = layout::kWindowRows;

int16_t add16(int16_t a, int b) {
  return static_cast<int16_t>(a + b);
}

}  // namespace

Next goHome(Viewer& v) {
  v.state.columnOffset = 0;
  v.state.topLine = 0;
  return Next::restartView;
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
