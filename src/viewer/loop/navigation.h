#pragma once
// The view over the document: the eight navigation handlers and the view
// operations that other modules use.

#include "core/viewer.h"

namespace tildeshow {

inline constexpr int kHorizontalStep = 20;
inline constexpr int16_t kMaxColumnOffset = 1020;

Next goHome(Viewer& v);  // columnOffset and topLine 0, then restartView
void clampTopLine(Viewer& v);
DrawResult lineDown(Viewer& v);
DrawResult lineUp(Viewer& v);  // only while topLine is above 0

Next leftCommand(Viewer& v);
Next rightCommand(Viewer& v);
Next homeCommand(Viewer& v);
Next endCommand(Viewer& v);
Next pageUpCommand(Viewer& v);
Next pageDownCommand(Viewer& v);
Next downCommand(Viewer& v);
Next upCommand(Viewer& v);

}  // namespace tildeshow
