#pragma once
// Warnings about markup that will not do what its author most likely meant.
// The text is read as the viewer draws it: line by line, cell by cell.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tildeshow {

enum class WarningKind {
  markup,
  // A sequence that a scroll to the right cuts: common in coloured text,
  // and told once in a summary where a full list would bury the rest.
  scrollCut,
  // A tilde that ordinary text has, read as markup: a path ("~/bin"), a
  // number ("~5", "~100").
  tildeAsText,
  // A colour set and never set back, which such a tilde may be too.
  colourLeft,
};

struct MarkupWarning {
  uint32_t line;    // 1-based
  uint32_t column;  // 1-based, in the author's source when its columns are given
  std::string message;
  WarningKind kind = WarningKind::markup;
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
  explicit MarkupChecker(bool scrollCuts = true, bool onlyFirstScrollCut = false);

  // line: the next line, without its CR LF. A warning's column is the
  // column given for its byte (empty: the byte's own, 1-based). Returns the
  // line's warnings, which the caller may place elsewhere.
  std::span<MarkupWarning> addLine(std::span<const uint8_t> line,
                                   std::span<const uint32_t> sourceColumns = {});
  // A colour code of the line last added that leaves the opening colour
  // for good, so far: its warning, which finish() tells if no later code
  // sets the opening colour again, for the caller to place too; nullptr
  // when the line has none.
  MarkupWarning* unresetColourOfLastLine();
  // Every warning, in text order (a colour never set back last).
  std::vector<MarkupWarning> finish();
  // Every sequence a scroll to the right cuts, kept or only counted.
  uint32_t scrollCuts() const { return scrollCutCount_; }
  // The colour the text has after the lines so far, read in their order.
  uint8_t colour() const { return colours_.now; }

 private:
  std::vector<MarkupWarning> warnings_;
  // The opening colour (the text's first colour code at its very start,
  // else the viewer's), the colour now, and the code that last left the
  // opening colour while it has not come back (at the end of warnings_
  // while its line is the last one added, so that the caller places it).
  struct Colours {
    uint8_t opening;
    uint8_t now;
    bool leftInLastLine = false;
  } colours_;
  std::optional<MarkupWarning> unreset_;
  // Jumps to digit labels: the index of each one's warning, and its label.
  std::vector<std::pair<size_t, uint8_t>> jumps_;
  std::array<bool, 256> marked_{};
  bool scrollCuts_;
  bool onlyFirstScrollCut_;
  uint32_t scrollCutCount_ = 0;
  uint32_t lines_ = 0;
};

}  // namespace tildeshow
