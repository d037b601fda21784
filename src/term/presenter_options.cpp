#include "term/presenter_options.h"

#include <cstdlib>
#include <cstring>

namespace tildeshow {
namespace {

bool colourRefused() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0';
}

}  // namespace

PresenterOptions presenterOptionsFor(const TerminalDescription& d, bool scrollRegionUsable) {
  PresenterOptions options;
  options.lastCellWritable = d.lastCellWritable;
  options.moveTo = [&d](int row, int column) { return moveCursor(d, row, column); };
  if (!d.clearScreen.empty()) options.clearScreen = d.clearScreen;
  options.attributeChanges = true;
  options.sgrParameters = d.sgrParameters;
  options.moveRight = [&d](int columns) { return moveRight(d, columns); };
  options.carriageReturn = d.carriageReturn;
  options.lineDown = d.cursorDown;
  options.lineUp = d.cursorUp;
  if (d.eraseTakesBackground) options.eraseToLineEnd = d.clearToLineEnd;
  options.hideCursor = d.hideCursor;
  options.showCursor = d.showCursor;
  if (scrollRegionUsable && !d.scrollForward.empty() && !d.scrollReverse.empty()) {
    options.scrollRegion = [&d](int top, int bottom) { return scrollRegion(d, top, bottom); };
    options.scrollForward = d.scrollForward;
    options.scrollReverse = d.scrollReverse;
  }
  return options;
}

ColourDepth colourDepthFor(const TerminalDescription& d) {
  if (colourRefused() || (d.found && d.colours < 8)) return ColourDepth::monochrome;
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
    return ColourDepth::direct;
  if (!d.found || d.colours >= 16) return ColourDepth::sixteen;
  return ColourDepth::eight;
}

PresenterOptions xtermPresenterOptions() {
  static const TerminalDescription xterm = [] {
    TerminalDescription d = builtInDescription();
    d.eraseTakesBackground = true;
    return d;
  }();
  return presenterOptionsFor(xterm, true);
}

}  // namespace tildeshow
