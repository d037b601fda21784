#pragma once
// Start-up and the main loop: the four continuations as a trampoline, the key
// loop with readCommand, quitting, and the carrying out of markup actions.

#include <cstdint>
#include <span>

#include "image/image_layout.h"
#include "viewer/viewer.h"

namespace tildeshow {

// Start-up, then the continuations until the program ends. Returns the exit
// code the viewer gave DOS (always 0).
int run(Viewer& v);
// Another document on the same machine, from its start to its end (a part
// of a book shown in the contents' place).
int runDocument(const DocumentImage& doc, PcServices& pc);

Next startUp(Viewer& v);
// The screen as the viewer draws it, checked at start-up and after a
// command: an 80-column text mode (2, 3 or 7) gives the video segment and
// status port, and page 0 is shown. Any other mode: the message, the
// program ends (false), and nothing is drawn.
bool checkScreen(Viewer& v);
Next restartView(Viewer& v);
Next fullRedraw(Viewer& v);
Next statusRedraw(Viewer& v);
Next postDrawChecks(Viewer& v);
Next quitViewer(Viewer& v);

struct Command {
  CommandNumber number = CommandNumber::labelJump;
  uint8_t labelChar = 0;  // "1" to "9", "0" for a label jump
};
Command readCommand(Viewer& v);

// Some key gives the quit command: its KeyTable entry holds a scan code that
// a key gives in every front end (keyGivesScanCode; 0 is none) and that no
// earlier entry, searched first, takes. When none does, Esc quits all the
// same, so no image can shut the way out.
bool quitKeyReachable(std::span<const uint8_t, layout::kKeyTableEntries> table);

// Carries out the action of a stopped drawing, and in turn the action of any
// drawing it stops with; gives the continuation to enter.
Next carryOut(Viewer& v, MarkupAction action);

// Passes a drawing's result on: a finished one continues at `then`, a stopped
// one is carried out.
inline Next continueAfter(Viewer& v, DrawResult result, Next then) {
  return result ? carryOut(v, *result) : then;
}

}  // namespace tildeshow
