// Placeholder until the markup interpreter lands.
#include "markup/markup.h"
namespace tildeshow {
MarkupStep interpretMarkup(Viewer&, uint16_t position) {
  return {position, {MarkupReply::showTilde, {}}};
}
uint16_t readColourCode(Viewer&, uint16_t position) {
  return position;
}
void applyStartColour(Viewer&) {}
}  // namespace tildeshow
