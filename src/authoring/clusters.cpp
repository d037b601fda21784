#include "authoring/clusters.h"

#include <utf8proc.h>

#include <string>
#include <vector>

#include "authoring/source_text.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

utf8proc_category_t categoryOf(char32_t codePoint) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
}

}  // namespace

bool clusterBreak(char32_t before, char32_t after, int32_t& state) {
  return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(before),
                                          static_cast<utf8proc_int32_t>(after), &state);
}

size_t readCluster(std::string_view text, size_t at, std::u32string& into) {
  into.clear();
  const utf8::Decoded first = utf8::decode(text, at);
  if (first.length == 0) return 1;
  into += first.codePoint;
  size_t end = at + static_cast<size_t>(first.length);
  int32_t state = 0;
  while (end < text.size()) {
    const uint8_t byte = static_cast<uint8_t>(text[end]);
    if (byte < 0x20 || byte == 0x7F) break;  // controls stand alone
    const utf8::Decoded next = utf8::decode(text, end);
    if (next.length == 0) break;
    // Two characters code page 437 has are never one: none of them is a
    // mark, a joiner, a prepended sign, a Hangul jamo or a flag's half.
    // Most of a text is told apart so without a look at utf8proc's tables,
    // which a text of such characters then never brings into memory.
    if (cp437FromCodePoint(into.back()) && cp437FromCodePoint(next.codePoint)) break;
    if (clusterBreak(into.back(), next.codePoint, state)) break;
    into += next.codePoint;
    end += static_cast<size_t>(next.length);
  }
  return end - at;
}

std::u32string composed(std::u32string_view codePoints) {
  std::string utf8;
  for (char32_t c : codePoints) utf8::append(utf8, c);
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_IGNORE);
  // utf8proc decomposes a string, the marks in their canonical order, and
  // composes what it decomposed; a cluster rarely takes more than a few.
  std::vector<utf8proc_int32_t> buffer(16);
  for (;;) {
    const utf8proc_ssize_t length =
        utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                           static_cast<utf8proc_ssize_t>(utf8.size()), buffer.data(),
                           static_cast<utf8proc_ssize_t>(buffer.size()), options);
    if (length < 0) return std::u32string(codePoints);  // no character: taken as it is
    if (static_cast<size_t>(length) > buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      continue;
    }
    const utf8proc_ssize_t done = utf8proc_normalize_utf32(buffer.data(), length, options);
    if (done < 0) return std::u32string(codePoints);
    return std::u32string(buffer.begin(), buffer.begin() + done);
  }
}

bool isMark(char32_t codePoint) {
  const utf8proc_category_t c = categoryOf(codePoint);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

bool isDefaultIgnorable(char32_t codePoint) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(codePoint))->ignorable;
}

bool isUpperCase(char32_t codePoint) {
  return categoryOf(codePoint) == UTF8PROC_CATEGORY_LU;
}

bool isLetter(char32_t codePoint) {
  const utf8proc_category_t c = categoryOf(codePoint);
  return c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO;
}

}  // namespace tildeshow
