#pragma once
// Warnings about markup that will not do what its author most likely meant.
// The text is read as the viewer draws it: line by line, cell by cell.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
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

// The same checks on a text given a line at a time, as it is made, so that
// nothing of the whole text has to be kept for them. A jump to a label is
// only known to be unmarked once every line is in: finish() says.
class MarkupChecker {
 public:
  // scrollCuts: whether sequences that a scroll to the right cuts are told.
  // onlyFirstScrollCut: of those, only the first is kept and the rest are
  // counted, for a summary of a text that may have one on every line.
  explicit MarkupChecker(bool scrollCuts = true, bool onlyFirstScrollCut = false)
      : scrollCuts_(scrollCuts), onlyFirstScrollCut_(onlyFirstScrollCut) {}

  // line: the next line, without its CR LF. A warning's column is the
  // column given for its byte (empty: the byte's own, 1-based). Returns the
  // line's warnings, which the caller may place elsewhere.
  std::span<MarkupWarning> addLine(std::span<const uint8_t> line,
                                   std::span<const uint32_t> sourceColumns = {});
  // Every warning, in text order.
  std::vector<MarkupWarning> finish();
  // Every sequence a scroll to the right cuts, kept or only counted.
  uint32_t scrollCuts() const { return scrollCutCount_; }

 private:
  std::vector<MarkupWarning> warnings_;
  // Jumps to digit labels: the index of each one's warning, and its label.
  std::vector<std::pair<size_t, uint8_t>> jumps_;
  std::array<bool, 256> marked_{};
  bool scrollCuts_;
  bool onlyFirstScrollCut_;
  uint32_t scrollCutCount_ = 0;
  uint32_t lines_ = 0;
};

}  // namespace tildeshow
