// Placeholder until the main loop lands.
#include "core/view_loop.h"
namespace tildeshow {
int run(Viewer&) {
  return 0;
}
Next startUp(Viewer&) {
  return Next::quit;
}
Next restartView(Viewer&) {
  return Next::quit;
}
Next fullRedraw(Viewer&) {
  return Next::quit;
}
Next statusRedraw(Viewer&) {
  return Next::quit;
}
Next postDrawChecks(Viewer&) {
  return Next::quit;
}
Next quitViewer(Viewer&) {
  return Next::quit;
}
Command readCommand(Viewer&) {
  return {};
}
Next carryOut(Viewer&, MarkupAction) {
  return Next::quit;
}
}  // namespace tildeshow
