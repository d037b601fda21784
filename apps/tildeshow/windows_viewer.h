#pragma once
// The program make --windows puts behind the image: the Windows console
// viewer (apps/windows_viewer), cross-compiled with mingw-w64 and carried
// in tildeshow as data. Empty where the build had no cross compiler.

#include <cstdint>
#include <span>

namespace tildeshow::cli {

std::span<const uint8_t> windowsViewerProgram();

}  // namespace tildeshow::cli
