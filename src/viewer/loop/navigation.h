#pragma once
// The view over the document: the eight navigation handlers and goHome.

#include "viewer/viewer.h"

namespace tildeshow {

Next goHome(Viewer& v);  // columnOffset and topLine 0, then restartView

Next leftCommand(Viewer& v);
Next rightCommand(Viewer& v);
Next homeCommand(Viewer& v);
Next endCommand(Viewer& v);
Next pageUpCommand(Viewer& v);
Next pageDownCommand(Viewer& v);
Next downCommand(Viewer& v);
Next upCommand(Viewer& v);

}  // namespace tildeshow
