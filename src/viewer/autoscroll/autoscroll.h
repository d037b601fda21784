#pragma once
// Automatic scrolling, forward or backward, at a pace set by Ins and Del.

#include "viewer/viewer.h"

namespace tildeshow {

enum class ScrollDirection : uint8_t { forward = 0, backward = 1 };

NextOrAction autoScroll(Viewer& v, ScrollDirection direction);

}  // namespace tildeshow
