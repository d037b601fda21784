#pragma once
// Text as its readers see it: user-perceived characters (Unicode's extended
// grapheme clusters), each composed (NFC) and without the characters that
// are never seen (zero-width joiners, variation selectors and the other
// default-ignorable ones). The answers are utf8proc's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tildeshow {

// Whether a cluster ends between two characters that stand one after the
// other. Called for each neighbouring pair of a text in turn, with the same
// state (0 at the start and after each break), as some breaks depend on
// what came before (a pair of flags, an emoji joined to another).
bool clusterBreak(char32_t before, char32_t after, int32_t& state);

// The cluster of UTF-8 text that starts at `at`, its code points into
// `into`; returns the bytes it takes. It stops before a control character
// (a line end, a tab, a backspace) and before a byte that is not UTF-8;
// `into` is left empty, and 1 returned, when `at` holds such a byte.
size_t readCluster(std::string_view utf8, size_t at, std::u32string& into);

// The code points of a cluster (or of any few characters), composed, with
// the default-ignorable ones left out.
std::u32string composed(std::u32string_view codePoints);

// A combining mark (Mn, Mc, Me): it adds to the character before it.
bool isMark(char32_t codePoint);
bool isDefaultIgnorable(char32_t codePoint);
bool isUpperCase(char32_t codePoint);
bool isLetter(char32_t codePoint);

}  // namespace tildeshow
