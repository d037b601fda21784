#pragma once
// System actions: writing the document to a file or printer, running a command.

#include <cstdint>

#include "viewer/viewer.h"

namespace tildeshow {

Next writeDocument(Viewer& v);
// textPosition: just after the X of "~/X".
void runCommand(Viewer& v, uint16_t textPosition);

}  // namespace tildeshow
