// Placeholder until running a command lands.
#include "actions/actions.h"
namespace tildeshow {
void runCommand(Viewer&, uint16_t) {}
}  // namespace tildeshow
