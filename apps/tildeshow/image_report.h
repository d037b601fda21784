#pragma once
// What info and check say about the parts of an image that a generator
// copies unchanged: whether its code regions hold this version's viewer, and
// which KeyTable entries differ from the standard table.

#include <string>
#include <vector>

#include "image/document_image.h"

namespace tildeshow::cli {

enum class ViewerCode { thisVersion, other, none };

struct CodeReport {
  ViewerCode kind = ViewerCode::none;
  std::size_t differing = 0;  // code bytes that differ from this version's viewer
  std::size_t total = 0;      // code bytes compared
};
// The state bytes kept among the code are not code and are not compared.
CodeReport viewerCodeOf(const DocumentImage& image);
// One line: "this version's viewer", "other code (...)" or "none (...)".
std::string describe(const CodeReport& report);

// One line per KeyTable entry that differs from the standard table, and one
// more when no key reaches the quit command (Esc then quits all the same).
std::vector<std::string> keyTableDifferences(const DocumentImage& image);

}  // namespace tildeshow::cli
