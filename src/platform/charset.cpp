#include "platform/charset.h"

namespace tildeshow {

Charset charsetOfCodeset(std::string_view codeset) {
  std::string name;
  for (const char c : codeset)
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (name == "utf8") return Charset::utf8;
  if (name == "iso88591") return Charset::latin1;
  if (name == "iso885915") return Charset::latin9;
  return Charset::ascii;
}

}  // namespace tildeshow
