// Placeholder until writing the document lands.
#include "actions/actions.h"
namespace tildeshow {
Next writeDocument(Viewer&) {
  return Next::fullRedraw;
}
}  // namespace tildeshow
