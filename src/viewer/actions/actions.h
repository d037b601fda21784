#pragma once
// System actions: writing the document to a file or printer, running a command.

#include <cstdint>
#include <optional>

#include "viewer/viewer.h"

namespace tildeshow {

Next writeDocument(Viewer& v);
// textPosition: just after the X of "~/X". The key read at the continue
// message; none when there was nothing to run (no "{").
std::optional<KeyEvent> runCommand(Viewer& v, uint16_t textPosition);

}  // namespace tildeshow
