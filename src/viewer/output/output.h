#pragma once
// The OutputLayer and the two bars: every cell the viewer shows outside its
// prompts goes through here.

#include <cstdint>

#include "viewer/viewer.h"

namespace tildeshow {

// OutputLayer: through the BIOS, or straight into video memory while
// directVideo is 1. writeCell never advances the position.
void setPosition(Viewer& v, uint8_t row, uint8_t column);
void writeCell(Viewer& v, uint8_t character, uint8_t attribute);

void clearWindowAndTitle(Viewer& v);
void scrollWindowUp(Viewer& v);    // rows 2-23 up one row, row 23 blank
void scrollWindowDown(Viewer& v);  // rows 1-22 down one row, row 1 blank
void drawTitleBar(Viewer& v);
void drawStatusLine(Viewer& v);
void updateStatusLine(Viewer& v);  // Row and Col fields, then drawStatusLine

}  // namespace tildeshow
