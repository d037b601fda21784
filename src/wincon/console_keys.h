#pragma once
// Keys from a Windows console (ReadConsoleInput's key events) as the BIOS
// key words function 00h gives: the scan code from the key table, the
// character in code page 437, and Shift, Ctrl and Alt as the PC gives them
// (a combination the PC has no key for gives nothing). Letters and the other
// printable characters take their scan codes from the character typed, as
// the terminal's decoder does, so that a layout's T is the T key.

#include <cstdint>
#include <optional>

#include "platform/pc_services.h"

namespace tildeshow {

// What a key event of the console says, in its own terms.
struct ConsoleKey {
  bool down = true;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  char16_t character = 0;  // UTF-16, 0 when the key has none
  uint32_t controlKeys = 0;
};

// The console's names for the keys and states it reports (winuser.h and
// wincon.h give the same numbers).
namespace console {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;

inline constexpr uint16_t kVkBack = 0x08;
inline constexpr uint16_t kVkTab = 0x09;
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkShift = 0x10;
inline constexpr uint16_t kVkControl = 0x11;
inline constexpr uint16_t kVkMenu = 0x12;  // Alt
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkSpace = 0x20;
inline constexpr uint16_t kVkPrior = 0x21;  // PgUp
inline constexpr uint16_t kVkNext = 0x22;   // PgDn
inline constexpr uint16_t kVkEnd = 0x23;
inline constexpr uint16_t kVkHome = 0x24;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;
inline constexpr uint16_t kVkInsert = 0x2D;
inline constexpr uint16_t kVkDelete = 0x2E;
inline constexpr uint16_t kVkNumpad0 = 0x60;
inline constexpr uint16_t kVkDecimal = 0x6E;
inline constexpr uint16_t kVkF1 = 0x70;
inline constexpr uint16_t kVkF12 = 0x7B;
inline constexpr uint16_t kVkOemMinus = 0xBD;
inline constexpr uint16_t kVkOemPlus = 0xBB;
}  // namespace console

// The BIOS key word of a key event; nothing for a release, a modifier
// alone, or a key the PC's function 00h does not give.
std::optional<KeyEvent> biosKeyOf(const ConsoleKey& key);

}  // namespace tildeshow
