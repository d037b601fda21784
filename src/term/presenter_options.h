#pragma once
// From a terminal's description to the presenter's options: what the
// presenter may send to it, and in how many colours.

#include "term/presenter.h"
#include "term/terminfo.h"

namespace tildeshow {

// What the presenter may send a terminal of this description: its moves and
// clearing, whether its last cell can be written, erasing where it erases in
// the current background, the cursor hidden while a long frame draws, and a
// scroll region where one can be given back (scrollRegionUsable) and the
// terminal scrolls it both ways. The moves refer to d, which outlives the
// presenter. Colours and UTF-8 are left as PresenterOptions has them.
PresenterOptions presenterOptionsFor(const TerminalDescription& d, bool scrollRegionUsable);

// Monochrome where NO_COLOR is set or the terminal has fewer than 8 colours;
// direct colour where COLORTERM asks for it; else 16 colours, or 8 where the
// description says so.
ColourDepth colourDepthFor(const TerminalDescription& d);

// xterm's own: the built-in description's sequences, with xterm's erasing in
// the current background, and its scroll region.
PresenterOptions xtermPresenterOptions();

}  // namespace tildeshow
