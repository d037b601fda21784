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

// The attribute of a colour code's two hexadecimal digits, and the code
// ("~1F") of an attribute.
uint8_t colourValue(char32_t high, char32_t low);
std::string colourCode(uint8_t attribute);

// What a text is checked for besides what every text is.
struct MarkupChecks {
  bool scrollCuts = true;           // sequences that a scroll to the right cuts
  bool onlyFirstScrollCut = false;  // of those, the first kept and the rest counted
  // Tildes of ordinary text: paths, numbers, a colour never set back. Off
  // where every colour is tildeshow's own (Markdown).
  bool ordinaryTildes = true;
  // Of those, a colour code followed by a digit: off where tildeshow
  // colours characters that may be digits (a pager's bold, an image's
  // text, which may be made from Markdown).
  bool colourBeforeDigit = true;
};

// text: code page 437, every line ending in CR LF. sourceColumns: for every
// byte of text, the column of the source character it came from; empty means
// the text's own columns.
std::vector<MarkupWarning> checkMarkup(std::span<const uint8_t> text,
                                       std::span<const uint32_t> sourceColumns = {},
                                       MarkupChecks checks = {});

// The same checks on a text given a line at a time, as it is made, so that
// nothing of the whole text has to be kept for them. A jump to a label is
// only known to be unmarked once every line is in: finish() says.
class MarkupChecker {
 public:
  explicit MarkupChecker(MarkupChecks checks = {});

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
  uint32_t scrollCuts() const { return state_.scrollCuts; }
  // The colour the text has after the lines so far, read in their order.
  uint8_t colour() const { return state_.colour; }

  // What the checks of a line leave for the next.
  struct State {
    MarkupChecks checks;
    std::vector<MarkupWarning> warnings;
    // Jumps to digit labels: the index of each one's warning, and its label.
    std::vector<std::pair<size_t, uint8_t>> jumps;
    uint32_t scrollCuts = 0;
    // The opening colour (the text's first colour code at its very start,
    // else the viewer's), the colour now, and the code that last left the
    // opening colour while it has not come back.
    uint8_t opening;
    uint8_t colour;
    std::optional<MarkupWarning> unreset;
    std::array<uint8_t, 3> unresetCode{};
    bool unresetInLastLine = false;
  };

 private:
  State state_;
  std::array<bool, 256> marked_{};
  uint32_t lines_ = 0;
};

}  // namespace tildeshow
