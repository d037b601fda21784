#pragma once
// Automatic scrolling, forward or backward, at a pace set by Ins and Del.

#include <variant>

#include "viewer/viewer.h"

namespace tildeshow {

enum class ScrollDirection : uint8_t { forward = 0, backward = 1 };

// How a run ends: the continuation to enter, or the action of a scroll step's
// drawing that markup stopped, which the main loop carries out.
using ScrollEnd = std::variant<Next, MarkupAction>;

ScrollEnd autoScroll(Viewer& v, ScrollDirection direction);

}  // namespace tildeshow
