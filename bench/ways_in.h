#pragma once
// The ways into the viewer side by side: the bare form on an image, `view`
// and `view --commands=deny` on it, the bare form on the text it was made
// from, the self-displaying file make --native writes of it, and less on
// that text. Their starts and memory, and (by callgrind,
// where valgrind is installed) the instructions of a start and of the small
// keys, each against less.

#include <string>

#include "side_by_side.h"

namespace tildeshow::bench {

// `source` is the text the document's image was made from, as the reader
// would write it. Prints its own table and the targets it is held to.
void measureWaysIn(const std::string& tildeshow, const std::string& less, const Document& doc,
                   const std::string& source, const std::string& dir, const RunOptions& options);

}  // namespace tildeshow::bench
