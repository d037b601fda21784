/*
 * Copies text byte by byte, doubling tildes; they are counted first, so "a~b" reserves 3 + 1
 * bytes.
 */
#include "authoring/plain_text.h"

#include <algorithm>

namespace tildeshow {

std::string escapeTildes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '~')));
  for (char c : text) {
    out += c;
    if (c == '~') out += '~';
  }
  return out;
}

}  // namespace tildeshow
