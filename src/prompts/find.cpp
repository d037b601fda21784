// Placeholder until find and label jumps land.
#include "prompts/prompts.h"
namespace tildeshow {
Next findCommand(Viewer&) {
  return Next::fullRedraw;
}
Next continueCommand(Viewer&) {
  return Next::fullRedraw;
}
void startSearch(Viewer&) {}
Next labelJump(Viewer&, uint8_t) {
  return Next::fullRedraw;
}
}  // namespace tildeshow
