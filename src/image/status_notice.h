#pragma once
// A front end's own word on the screen: a notice over the status line's
// help area (why a write failed), laid over the cells it is about to show
// and never into the machine, which goes on showing its own status line.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace tildeshow {

// Shows the notice over the help area of the screen's cells (character
// low, attribute high), in the status line's colours, blanks after it.
void overlayNotice(std::array<uint16_t, kScreenRows * kScreenColumns>& cells,
                   std::string_view text);

// The notice of a write that failed, for the reason the files give.
std::string writeFailureNotice(std::string_view reason);

}  // namespace tildeshow
