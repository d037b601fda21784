// Placeholder until the cycle guard lands.
#include "core/viewer_state.h"
namespace tildeshow {
bool MarkupCycleGuard::admit(uint16_t, int16_t, int16_t) { return true; }
void MarkupCycleGuard::forget() {}
}  // namespace tildeshow
