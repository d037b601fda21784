#pragma once
// Keys as BIOS function 00h gives them, by the names the tests use: thin
// names over the PC's key table.

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/scan_codes.h"

namespace tildeshow::test::key {

inline constexpr KeyEvent esc = eventOf(PcKey::esc);
inline constexpr KeyEvent enter = eventOf(PcKey::enter);
inline constexpr KeyEvent backspace = eventOf(PcKey::backspace);
inline constexpr KeyEvent tab = eventOf(PcKey::tab);
inline constexpr KeyEvent space = eventOf(PcKey::space);
inline constexpr KeyEvent left = eventOf(PcKey::left);
inline constexpr KeyEvent right = eventOf(PcKey::right);
inline constexpr KeyEvent up = eventOf(PcKey::up);
inline constexpr KeyEvent down = eventOf(PcKey::down);
inline constexpr KeyEvent home = eventOf(PcKey::home);
inline constexpr KeyEvent end = eventOf(PcKey::end);
inline constexpr KeyEvent pgUp = eventOf(PcKey::pgUp);
inline constexpr KeyEvent pgDn = eventOf(PcKey::pgDn);
inline constexpr KeyEvent ins = eventOf(PcKey::ins);
inline constexpr KeyEvent del = eventOf(PcKey::del);
inline constexpr KeyEvent ctrlS = eventOfCtrlLetter('s');
inline constexpr KeyEvent altS = eventOfAltLetter('s');

// F1 to F10.
constexpr KeyEvent f(int n) {
  return {0x00, scanOf(functionKey(n))};
}
// Shift+F1 to Shift+F10.
constexpr KeyEvent shiftF(int n) {
  return {0x00, rowOf(functionKey(n)).shift};
}
// A character's key: printable ASCII, or CR, BS, Tab and Esc as their keys.
// Any other character fails the test.
KeyEvent ch(char c);
std::vector<KeyEvent> text(std::string_view s);
// Several key scripts one after the other.
std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts);
// A key by the name the reference programs' scripts give it: Esc, Enter,
// Backspace, Tab, Space, the arrows, Home, End, PgUp, PgDn, Ins, Del, F1 to
// F10, or one printable character; empty for any other name.
std::optional<KeyEvent> named(std::string_view name);
// The write command: T, the name typed, Enter.
std::vector<KeyEvent> writeKeys(std::string_view name);

}  // namespace tildeshow::test::key
