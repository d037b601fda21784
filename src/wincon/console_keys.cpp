#include "wincon/console_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace tildeshow {
namespace {

namespace C = console;

// The keys the console names by virtual key that the key table has.
constexpr std::array<std::pair<uint16_t, PcKey>, 15> kNamedKeys = {{
    {C::kVkEscape, PcKey::esc},
    {C::kVkBack, PcKey::backspace},
    {C::kVkTab, PcKey::tab},
    {C::kVkReturn, PcKey::enter},
    {C::kVkSpace, PcKey::space},
    {C::kVkUp, PcKey::up},
    {C::kVkDown, PcKey::down},
    {C::kVkLeft, PcKey::left},
    {C::kVkRight, PcKey::right},
    {C::kVkHome, PcKey::home},
    {C::kVkEnd, PcKey::end},
    {C::kVkPrior, PcKey::pgUp},
    {C::kVkNext, PcKey::pgDn},
    {C::kVkInsert, PcKey::ins},
    {C::kVkDelete, PcKey::del},
}};

std::optional<PcKey> namedKey(uint16_t virtualKey) {
  for (const auto& [vk, key] : kNamedKeys)
    if (vk == virtualKey) return key;
  if (virtualKey >= C::kVkF1 && virtualKey <= C::kVkF12)
    return static_cast<PcKey>(static_cast<int>(PcKey::f1) + (virtualKey - C::kVkF1));
  return std::nullopt;
}

// A named key with the modifiers held, as the BIOS gives it.
std::optional<KeyEvent> namedKeyEvent(PcKey key, bool shift, bool ctrl, bool alt) {
  const PcKeyRow& row = rowOf(key);
  // Function 00h never gives the enhanced keyboard's F11 and F12.
  if (key == PcKey::f11 || key == PcKey::f12) return std::nullopt;
  if (alt) {
    if (row.alt == 0) return std::nullopt;
    return KeyEvent{key == PcKey::space ? uint8_t{0x20} : uint8_t{0}, row.alt};
  }
  switch (key) {
    case PcKey::esc:
    case PcKey::space:
      return eventOf(key);
    case PcKey::backspace:
      return ctrl ? KeyEvent{0x7F, row.ctrl} : eventOf(key);
    case PcKey::enter:  // Ctrl+Enter is LF with Enter's scan code
      return ctrl ? KeyEvent{0x0A, row.ctrl} : eventOf(key);
    case PcKey::tab:
      if (ctrl) return std::nullopt;
      return shift ? kBackTab : eventOf(key);
    default:
      break;
  }
  if (ctrl) return row.ctrl == 0 ? std::nullopt : std::optional<KeyEvent>(KeyEvent{0, row.ctrl});
  return KeyEvent{0, shift ? row.shift : row.plain};
}

std::optional<uint8_t> cp437Of(char16_t c) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (kCp437Glyphs[static_cast<std::size_t>(b)] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}

// The letter or top-row character a virtual key stands for ('A' to 'Z',
// '0' to '9', '-', '='), 0 for any other key.
char keyCharacter(uint16_t virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
    return static_cast<char>(virtualKey);
  if (virtualKey == C::kVkOemMinus) return '-';
  if (virtualKey == C::kVkOemPlus) return '=';
  return 0;
}

}  // namespace

std::optional<KeyEvent> biosKeyOf(const ConsoleKey& key) {
  if (!key.down) return std::nullopt;
  const uint16_t vk = key.virtualKey;
  if (vk == C::kVkShift || vk == C::kVkControl || vk == C::kVkMenu) return std::nullopt;
  const bool shift = (key.controlKeys & C::kShift) != 0;
  const bool ctrl = (key.controlKeys & (C::kLeftCtrl | C::kRightCtrl)) != 0;
  const bool alt = (key.controlKeys & (C::kLeftAlt | C::kRightAlt)) != 0;
  const char16_t ch = key.character;
  // AltGr is Ctrl and Alt together: the character it gives is what was typed.
  const bool altGr = ctrl && alt && ch >= 0x20;

  // The keypad's digits and point with Num Lock on give their characters
  // with the keypad key's own scan code, as on the PC.
  if (vk >= C::kVkNumpad0 && vk <= C::kVkDecimal && ch >= 0x20 && ch < 0x7F && !alt)
    return KeyEvent{static_cast<uint8_t>(ch), static_cast<uint8_t>(key.scanCode)};
  if (const auto named = namedKey(vk)) return namedKeyEvent(*named, shift, ctrl, alt);

  const char keyChar = keyCharacter(vk);
  if (alt && !altGr) {
    if (keyChar >= 'A' && keyChar <= 'Z') return eventOfAltLetter(keyChar);
    return keyChar != 0 ? eventOfAltTopRow(keyChar) : std::nullopt;
  }
  if (ctrl && !altGr) {
    // Ctrl+2 gives NUL; the other control characters come with the key.
    if (keyChar == '2') return eventOfCtrlCharacter('@');
    if (ch >= 0x01 && ch < 0x20) return eventOfCtrlCharacter(static_cast<char>(ch + 0x40));
    return std::nullopt;
  }
  if (ch >= 0x20 && ch < 0x7F) return eventOfCharacter(static_cast<char>(ch));
  // A character beyond ASCII has no key of a US keyboard: no scan code, as
  // typed on the keypad with Alt held.
  if (ch >= 0x80)
    if (const auto b = cp437Of(ch)) return KeyEvent{*b, 0};
  return std::nullopt;
}

}  // namespace tildeshow
