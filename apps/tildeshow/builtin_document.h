#pragma once
// The built-in document's image, made at build time from docs/builtin.txt.

#include <cstdint>
#include <span>

namespace tildeshow {
std::span<const uint8_t> builtinDocumentImage();
}
