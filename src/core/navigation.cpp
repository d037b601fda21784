// Placeholder until navigation lands.
#include "core/navigation.h"
namespace tildeshow {
Next goHome(Viewer&) {
  return Next::restartView;
}
void clampTopLine(Viewer&) {}
DrawResult lineDown(Viewer&) {
  return std::nullopt;
}
DrawResult lineUp(Viewer&) {
  return std::nullopt;
}
Next leftCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next rightCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next homeCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next endCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next pageUpCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next pageDownCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next downCommand(Viewer&) {
  return Next::postDrawChecks;
}
Next upCommand(Viewer&) {
  return Next::postDrawChecks;
}
}  // namespace tildeshow
