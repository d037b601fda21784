#pragma once
// The program make --native puts before the image: the terminal viewer
// alone (apps/native_viewer), linked statically and stripped, carried in
// tildeshow as data.

#include <cstdint>
#include <span>

namespace tildeshow::cli {

std::span<const uint8_t> nativeViewerProgram();

}  // namespace tildeshow::cli
