#pragma once
// Shows a document image in the terminal: the emulated PC in mode 3 (mode 7
// where the terminal has no colours or NO_COLOR is set) with this terminal
// as its host. Where no 80x25 text screen can be had (standard output not a
// terminal, or a smaller one) the viewer starts in a mode it refuses, and
// its refusal is written out as plain text.

#include <cstdint>
#include <string>

#include "host/command_consent.h"
#include "image/document_image.h"
#include "platform/pc_machine.h"

namespace tildeshow {

// The exit status of the viewer. `mouse`: the wheel scrolls (the terminal's
// own text selection then needs Shift).
int showDocument(const DocumentImage& image, CommandPolicy commands, bool mouse = false);

// The viewer's refusal of an unusable screen, run on the machine in mode 1;
// returns what the viewer wrote as plain text (its bell included) and its
// exit code.
struct Refusal {
  std::string text;
  int exitCode = 0;
};
Refusal refuseScreen(const DocumentImage& image);

}  // namespace tildeshow
