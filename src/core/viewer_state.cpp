// Placeholder until the state from the image lands.
#include "core/viewer_state.h"
namespace tildeshow {
bool MarkupCycleGuard::admit(uint16_t, int16_t, int16_t) {
  return true;
}
void MarkupCycleGuard::forget() {}
ViewerState ViewerState::fromImage(const DocumentImage&) {
  return ViewerState{};
}
}  // namespace tildeshow
