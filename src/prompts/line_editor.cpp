// Placeholder until the line editor lands.
#include "prompts/prompts.h"
namespace tildeshow {
uint8_t lineEditor(Viewer&, std::span<uint8_t>) {
  return 0x1B;
}
void drawField(Viewer&, std::span<const uint8_t>) {}
void clearField(std::span<uint8_t>) {}
}  // namespace tildeshow
