#pragma once
// The browser page of a document: one HTML file holding the image and the
// viewer compiled to WebAssembly, for `tildeshow html` and `make --html`.

#include <cstdint>
#include <span>
#include <string>

#include "image/book.h"

namespace tildeshow::cli {

// The page of a document image (already checked), or of a book's images,
// the contents first, which the page carries as their list; a UsageError
// when this tildeshow carries no page template (built without emscripten).
std::string htmlPageOf(std::span<const NamedImage> images);

// OUT.html beside an output file: its name with the extension .html.
std::string htmlPathBeside(const std::string& path);

}  // namespace tildeshow::cli
