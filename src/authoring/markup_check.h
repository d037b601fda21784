#pragma once
// Warnings about markup that will not do what its author most likely meant.
// The text is read as the viewer draws it: line by line, cell by cell.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tildeshow {

struct MarkupWarning {
  uint32_t line;    // 1-based
  uint32_t column;  // 1-based, in the author's source when its columns are given
  std::string message;
  // A sequence that a scroll to the right cuts: common in coloured text,
  // and told once in a summary where a full list would bury the rest.
  bool scrollCut = false;
};

// text: code page 437, every line ending in CR LF. sourceColumns: for every
// byte of text, the column of the source character it came from; empty means
// the text's own columns.
std::vector<MarkupWarning> checkMarkup(std::span<const uint8_t> text,
                                       std::span<const uint32_t> sourceColumns = {});

}  // namespace tildeshow
