#pragma once
// Text from outside (a file's name, a theme's line, a document's title, a
// character a warning names) as it may be quoted in a message: whatever
// would act on a terminal instead of showing is written as a visible
// escape, so a message never clears a screen, sets a title, writes the
// clipboard or turns the reading direction of what follows.

#include <string>
#include <string_view>

namespace tildeshow {

// UTF-8 passes as it stands, except: C0 controls and DEL as `\xNN`, C1
// controls and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) as `\uNNNN`, and a byte that starts no
// well-formed character as `\xNN`.
std::string visibleText(std::string_view text);

}  // namespace tildeshow
