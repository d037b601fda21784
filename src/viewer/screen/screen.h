#pragma once
// The document on the screen: lines, document lines and the page, and the view
// operations that move the page by one line.

#include <cstdint>

#include "viewer/viewer.h"

namespace tildeshow {

// At most 80 cells of the text from textPosition on row drawRow.
DrawResult drawLine(Viewer& v, uint16_t textPosition);
DrawResult drawDocumentLine(Viewer& v, int16_t line, uint16_t row);
DrawResult drawPage(Viewer& v);

// The top line that puts the document's last line on the window's last row.
int16_t lastFullPage(const Viewer& v);
void clampTopLine(Viewer& v);
DrawResult lineDown(Viewer& v);
DrawResult lineUp(Viewer& v);  // only while topLine is above 0

}  // namespace tildeshow
