#include "support/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tildeshow::test::key {

KeyEvent ch(char c) {
  switch (c) {
    case '\r':
      return enter;
    case '\b':
      return backspace;
    case '\t':
      return tab;
    case '\x1b':
      return esc;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) return eventOfCharacter(c);
  ADD_FAILURE() << "no key gives the character 0x" << std::hex << (static_cast<int>(c) & 0xFF);
  return {static_cast<uint8_t>(c), 0};
}

std::vector<KeyEvent> text(std::string_view s) {
  std::vector<KeyEvent> keys;
  for (const char c : s) keys.push_back(ch(c));
  return keys;
}

std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

std::vector<KeyEvent> writeKeys(std::string_view name) {
  return join({{ch('t')}, text(name), {enter}});
}

std::optional<KeyEvent> named(std::string_view name) {
  static const std::pair<std::string_view, KeyEvent> kNames[] = {
      {"Esc", esc},     {"Enter", enter}, {"Backspace", backspace},
      {"Tab", tab},     {"Space", space}, {"Left", left},
      {"Right", right}, {"Up", up},       {"Down", down},
      {"Home", home},   {"End", end},     {"PgUp", pgUp},
      {"PgDn", pgDn},   {"Ins", ins},     {"Del", del}};
  for (const auto& [keyName, event] : kNames)
    if (name == keyName) return event;
  for (int n = 1; n <= 10; ++n)
    if (name == "F" + std::to_string(n)) return f(n);
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return eventOfCharacter(name[0]);
  return std::nullopt;
}

}  // namespace tildeshow::test::key
