#pragma once
// Everything the viewer shows outside its prompts: the OutputLayer, the title
// bar, the status line, lines, document lines and the page.

#include <cstdint>

#include "core/viewer.h"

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

// At most 80 cells of the text from textPosition on row drawRow.
DrawResult drawLine(Viewer& v, uint16_t textPosition);
DrawResult drawDocumentLine(Viewer& v, int16_t line, uint16_t row);
DrawResult drawPage(Viewer& v);

}  // namespace tildeshow
