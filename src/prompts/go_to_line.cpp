// Placeholder until go to line lands.
#include "prompts/prompts.h"
namespace tildeshow {
Next goToLine(Viewer&) {
  return Next::fullRedraw;
}
std::optional<uint16_t> parseLineNumber(std::span<const uint8_t>) {
  return std::nullopt;
}
}  // namespace tildeshow
