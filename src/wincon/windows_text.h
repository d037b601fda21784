#pragma once
// Text between the PC's code page 437 (names typed at the write prompt,
// command tails, the environment offered to the PC) and Windows' UTF-16.

#include <string>
#include <string_view>

namespace tildeshow {

std::wstring wideOf437(std::string_view text);
// A character code page 437 lacks becomes '?'.
std::string narrowTo437(std::wstring_view text);

}  // namespace tildeshow
