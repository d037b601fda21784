// Placeholder until auto-scroll lands.
#include "autoscroll/autoscroll.h"
namespace tildeshow {
Next autoScroll(Viewer&, ScrollDirection) {
  return Next::statusRedraw;
}
}  // namespace tildeshow
