#pragma once
// Shows a document image in the terminal: the emulated PC in mode 3 (mode 7
// where the terminal has no colours or NO_COLOR is set) with this terminal
// as its host. A terminal of 24 rows shows the screen below its title row,
// whose text goes to the window title; a smaller one is refused with one
// line on standard error. Where no text screen can be had at all (standard
// output not a terminal) the viewer starts in a mode it refuses, and its
// refusal is written out as plain text.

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
