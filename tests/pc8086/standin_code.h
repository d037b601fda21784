#pragma once
// The stand-in code images carried before they carried a viewer of their
// own, kept as a small program for the 8086 machine's tests: the entry
// sets the stack, calls start-up and exits with code 0; start-up prints one
// line that points the user at tildeshow and returns.

#include <array>
#include <cstdint>
#include <vector>

#include "image/image_layout.h"

namespace tildeshow::standin {

// The bytes of the entry region.
std::array<uint8_t, layout::kEntryCode.size> entryCode();
// The start-up routine and its "$"-terminated line, placed at the start of
// the viewer code region; the rest of the region stays zero.
std::vector<uint8_t> startupRoutine();
// The line the routine prints, without its CR LF and "$".
inline constexpr char kStartupLine[] =
    "This is a tildeshow document: open this file with tildeshow.";

}  // namespace tildeshow::standin
