// Placeholder until the screen lands.
#include "screen/screen.h"
namespace tildeshow {
// Gives the screen operations empty bodies: the void functions leave the Viewer as it is, and
// drawLine, drawDocumentLine and drawPage return std::nullopt whatever they are passed.
void setPosition(Viewer&, uint8_t, uint8_t) {}
void writeCell(Viewer&, uint8_t, uint8_t) {}
void clearWindowAndTitle(Viewer&) {}
void scrollWindowUp(Viewer&) {}
void scrollWindowDown(Viewer&) {}
void drawTitleBar(Viewer&) {}
void drawStatusLine(Viewer&) {}
void updateStatusLine(Viewer&) {}
DrawResult drawLine(Viewer&, uint16_t) {
  return std::nullopt;
}
DrawResult drawDocumentLine(Viewer&, int16_t, uint16_t) {
  return std::nullopt;
}
DrawResult drawPage(Viewer&) {
  return std::nullopt;
}
}  // namespace tildeshow
