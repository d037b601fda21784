#pragma once
// The front end's own word on the screen: a notice over the status line's
// help area (why a write failed), laid over the cells the presenter is given
// and never into the machine, which goes on showing its own status line.

#include <string_view>

#include "term/presenter.h"

namespace tildeshow {

// Shows the notice over the help area, in the status line's colours, blanks
// after it.
void overlayNotice(ScreenCells& cells, std::string_view text);

}  // namespace tildeshow
