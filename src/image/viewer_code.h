#pragma once
// The real-mode viewer an image carries, assembled at build time from
// realmode/: the full bytes of each code region. The viewer code region holds
// its two state bytes (scrollDirection, insertMode) as 0.

#include <cstdint>
#include <span>

#include "image/image_layout.h"

namespace tildeshow::viewer_code {

std::span<const uint8_t, layout::kEntryCode.size> entryCode();
std::span<const uint8_t, layout::kViewerCode.size> viewerCode();
std::span<const uint8_t, layout::kCommandCode.size> commandCode();

}  // namespace tildeshow::viewer_code
