#include "support/test_names.h"

#include <cstdio>

namespace tildeshow::test {

namespace {

std::string spelled(char c) {
  switch (c) {
    case '~':
      return "tilde";
    case '/':
      return "slash";
    case '{':
      return "open";
    case '}':
      return "close";
    case '#':
      return "hash";
    case ' ':
      return "space";
    case '!':
      return "bang";
    case '\r':
      return "CR";
    case '\n':
      return "LF";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
      return hex;
    }
  }
}

}  // namespace

std::string readableName(std::string_view text) {
  std::string name;
  bool afterWord = false;  // the last thing added was a spelled-out byte
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      if (afterWord) name += '_';
      name += c;
      afterWord = false;
    } else {
      if (!name.empty()) name += '_';
      name += spelled(c);
      afterWord = true;
    }
  }
  return name.empty() ? "empty" : name;
}

}  // namespace tildeshow::test
