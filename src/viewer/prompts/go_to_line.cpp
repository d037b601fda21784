// Going to a line number typed at the prompt.

#include <iterator>

#include "viewer/prompts/prompts.h"

namespace tildeshow {

namespace {

using layout::kLineNumberFieldColumn;

// parseLineNumber's states, and its two ends.
enum class Step : uint8_t { start, lead1, lead2, lead3, digits1, digits2, digits3, accept, cancel };

struct Transition {
  uint8_t position;  // the field position this state reads
  Step onSpace;
  Step onNul;
  Step onDigit;  // the digit is added to the number first
  // Any other byte cancels.
};

// Up to three leading spaces, then one to four digits that end at a space,
// at the end of the text or at the last position.
constexpr Transition kTransitions[] = {
    /* start   */ {0, Step::lead1, Step::cancel, Step::digits1},
    /* lead1   */ {1, Step::lead2, Step::cancel, Step::digits2},
    /* lead2   */ {2, Step::lead3, Step::cancel, Step::digits3},
    /* lead3   */ {3, Step::cancel, Step::cancel, Step::accept},
    /* digits1 */ {1, Step::accept, Step::accept, Step::digits2},
    /* digits2 */ {2, Step::accept, Step::accept, Step::digits3},
    /* digits3 */ {3, Step::accept, Step::accept, Step::accept},
};
static_assert(std::size(kTransitions) == static_cast<std::size_t>(Step::accept));

}  // namespace

std::optional<uint16_t> parseLineNumber(std::span<const uint8_t> field) {
  uint16_t number = 0;
  Step step = Step::start;
  while (step != Step::accept && step != Step::cancel) {
    const Transition& t = kTransitions[static_cast<std::size_t>(step)];
    const uint8_t b = field[1 + t.position];
    if (b == bytes::kSpace) {
      step = t.onSpace;
    } else if (b == 0) {
      step = t.onNul;
    } else if (b >= '0' && b <= '9') {
      number = static_cast<uint16_t>(number * 10 + (b - '0'));
      step = t.onDigit;
    } else {
      step = Step::cancel;
    }
  }
  if (step == Step::cancel) return std::nullopt;
  return number;
}

Next goToLine(Viewer& v) {
  if (openPrompt(v, v.state.lineNumberPrompt, kLineNumberFieldColumn,
                 v.state.lineNumberField.raw()) != EditResult::enter)
    return Next::fullRedraw;
  if (v.state.lineNumberField.at(0) == 0) return Next::fullRedraw;
  const std::optional<uint16_t> n = parseLineNumber(v.state.lineNumberField.raw());
  if (!n) return Next::fullRedraw;
  // Not held in the paging range: the number entryCount puts the
  // LineTable's end entry on the first text row, with no line shown.
  if (*n > v.doc.entryCount()) return Next::fullRedraw;
  v.state.topLine = *n == 0 ? 0 : static_cast<int16_t>(*n - 1);
  return Next::fullRedraw;
}

}  // namespace tildeshow
