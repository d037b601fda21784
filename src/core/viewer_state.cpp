// Placeholder until the state from the image lands.
#include "core/viewer_state.h"
namespace tildeshow {
ViewerState ViewerState::fromImage(const DocumentImage&) { return ViewerState{}; }
}  // namespace tildeshow
