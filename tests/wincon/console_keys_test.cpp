// Key events as a Windows console reports them (the records wine gives in
// a terminal, and Windows' own where they differ) and the BIOS key words
// they stand for.

#include "wincon/console_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tildeshow::test {
namespace {

namespace C = console;

std::string wordOf(const std::optional<KeyEvent>& key) {
  if (!key) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X", key->scanCode, key->charCode);
  return text;
}

TEST(ConsoleKeys, RecordsBecomeTheWordsFunction00hGives) {
  constexpr uint32_t kCtrl = C::kLeftCtrl, kAlt = C::kLeftAlt, kShift = C::kShift;
  const struct {
    const char* what;
    ConsoleKey key;
    const char* word;
  } cases[] = {
      {"a", {true, 'A', 30, u'a', 0}, "1E61"},
      {"A with Shift", {true, 'A', 30, u'A', kShift}, "1E41"},
      {"Down", {true, C::kVkDown, 80, 0, 0}, "5000"},
      {"PgDn", {true, C::kVkNext, 81, 0, 0}, "5100"},
      {"F1", {true, C::kVkF1, 59, 0, 0}, "3B00"},
      {"Shift+F1", {true, C::kVkF1, 59, 0, kShift}, "5400"},
      {"Alt+F10", {true, C::kVkF1 + 9, 68, 0, C::kRightAlt}, "7100"},
      {"Esc as wine gives it, without its character", {true, C::kVkEscape, 1, 0, 0}, "011B"},
      {"Esc as Windows gives it", {true, C::kVkEscape, 1, 0x1B, 0}, "011B"},
      {"Ctrl+S", {true, 'S', 31, 0x13, kCtrl}, "1F13"},
      {"Alt+S", {true, 'S', 31, u's', kAlt}, "1F00"},
      {"Ctrl+PgDn", {true, C::kVkNext, 81, 0, C::kRightCtrl}, "7600"},
      {"Ctrl+Up: no such key", {true, C::kVkUp, 72, 0, kCtrl}, "none"},
      {"Shift+Tab", {true, C::kVkTab, 15, 0, kShift}, "0F00"},
      {"Ctrl+Enter", {true, C::kVkReturn, 28, 0x0A, kCtrl}, "1C0A"},
      {"Ctrl+Backspace", {true, C::kVkBack, 14, 0x7F, kCtrl}, "0E7F"},
      {"Alt+1", {true, '1', 2, u'1', kAlt}, "7800"},
      {"Alt+Space", {true, C::kVkSpace, 57, u' ', kAlt}, "3920"},
      {"Alt+Esc: no such key", {true, C::kVkEscape, 1, 0, kAlt}, "none"},
      {"Ctrl+2 gives NUL", {true, '2', 3, 0, kCtrl}, "0300"},
      {"Ctrl+6", {true, '6', 7, 0x1E, kCtrl}, "071E"},
      {"Ctrl+[", {true, 0xDB, 26, 0x1B, kCtrl}, "1A1B"},
      {"AltGr+Q on a German layout", {true, 'Q', 16, u'@', C::kLeftCtrl | C::kRightAlt}, "0340"},
      {"f on a Dvorak layout: the character's key", {true, 'F', 0x15, u'f', 0}, "2166"},
      {"keypad 7 with Num Lock", {true, C::kVkNumpad0 + 7, 0x47, u'7', 0}, "4737"},
      {"an accented letter", {true, 0xDE, 40, u'\u00E9', 0}, "0082"},
      {"a character code page 437 lacks", {true, 0xDE, 40, u'\u20AC', 0}, "none"},
      {"F11: function 00h never gives it", {true, C::kVkF12 - 1, 87, 0, 0}, "none"},
      {"Shift alone", {true, C::kVkShift, 42, 0, kShift}, "none"},
      {"a release", {false, 'A', 30, u'a', 0}, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(wordOf(biosKeyOf(c.key)), c.word) << c.what;
}

}  // namespace
}  // namespace tildeshow::test
