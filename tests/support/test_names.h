#pragma once
// Names for the cases of parameterised tests, made from what a case is
// about, so that a failing case names itself ("a_tilde_tilde_b", not "/3").

#include <string>
#include <string_view>

namespace tildeshow::test {

// `text` as a test name: letters and digits as they are, every other byte
// spelled out between underscores ("~/U" is "tilde_slash_U").
std::string readableName(std::string_view text);

}  // namespace tildeshow::test
