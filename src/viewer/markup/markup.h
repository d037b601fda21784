#pragma once
// The tilde markup met while a line is drawn.

#include <cstdint>

#include "viewer/viewer.h"

namespace tildeshow {

struct MarkupReply {
  enum Kind : uint8_t { showTilde, nothingShown, stopDrawing };
  Kind kind = nothingShown;
  MarkupAction action{};  // for stopDrawing
};

struct MarkupStep {
  uint16_t position = 0;  // the text position after what was consumed
  MarkupReply reply;
};

// position: the text position just after the tilde.
MarkupStep interpretMarkup(Viewer& v, uint16_t position);
// Two hexadecimal digits at position: consumed, textAttribute set. Returns the
// position after what was consumed.
uint16_t readColourCode(Viewer& v, uint16_t position);
// When the text opens with a tilde and a colour code, textAttribute takes it.
void applyStartColour(Viewer& v);

}  // namespace tildeshow
