#pragma once
// Text without markup: every tilde is written as the markup's literal tilde,
// "~~", so that the viewer shows each one as it stands and nothing in the
// text acts as a colour, a label or a command.

#include <string>
#include <string_view>

namespace tildeshow {

// Works on UTF-8 and on code page 437 alike: only the tilde byte changes.
std::string escapeTildes(std::string_view text);

}  // namespace tildeshow
