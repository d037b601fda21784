#pragma once
// The keys of the PC keyboard that the viewer, its prompts, the key
// decoders and the tests name: one row per key, with the scan code BIOS
// function 00h gives for it plain and with Shift, Ctrl or Alt held (0: the
// BIOS gives no key for that combination). Keys are named through this
// table everywhere, never by a bare number.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc_services.h"

namespace tildeshow {

enum class PcKey : uint8_t {
  esc,
  backspace,
  tab,
  enter,
  space,
  up,
  down,
  left,
  right,
  home,
  end,
  pgUp,
  pgDn,
  ins,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  count
};

struct PcKeyRow {
  PcKey key;
  std::string_view name;
  uint8_t plain;  // the character codes go with these scan codes as the BIOS gives them
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

inline constexpr std::array<PcKeyRow, static_cast<std::size_t>(PcKey::count)> kPcKeys = {{
    {PcKey::esc, "Esc", 0x01, 0x01, 0x01, 0x00},
    {PcKey::backspace, "Backspace", 0x0E, 0x0E, 0x0E, 0x00},
    {PcKey::tab, "Tab", 0x0F, 0x0F, 0x00, 0x00},
    {PcKey::enter, "Enter", 0x1C, 0x1C, 0x1C, 0x00},
    {PcKey::space, "Space", 0x39, 0x39, 0x39, 0x39},
    {PcKey::up, "Up", 0x48, 0x48, 0x00, 0x00},
    {PcKey::down, "Down", 0x50, 0x50, 0x00, 0x00},
    {PcKey::left, "Left", 0x4B, 0x4B, 0x73, 0x00},
    {PcKey::right, "Right", 0x4D, 0x4D, 0x74, 0x00},
    {PcKey::home, "Home", 0x47, 0x47, 0x77, 0x00},
    {PcKey::end, "End", 0x4F, 0x4F, 0x75, 0x00},
    {PcKey::pgUp, "PgUp", 0x49, 0x49, 0x84, 0x00},
    {PcKey::pgDn, "PgDn", 0x51, 0x51, 0x76, 0x00},
    {PcKey::ins, "Ins", 0x52, 0x52, 0x00, 0x00},
    {PcKey::del, "Del", 0x53, 0x53, 0x00, 0x00},
    {PcKey::f1, "F1", 0x3B, 0x54, 0x5E, 0x68},
    {PcKey::f2, "F2", 0x3C, 0x55, 0x5F, 0x69},
    {PcKey::f3, "F3", 0x3D, 0x56, 0x60, 0x6A},
    {PcKey::f4, "F4", 0x3E, 0x57, 0x61, 0x6B},
    {PcKey::f5, "F5", 0x3F, 0x58, 0x62, 0x6C},
    {PcKey::f6, "F6", 0x40, 0x59, 0x63, 0x6D},
    {PcKey::f7, "F7", 0x41, 0x5A, 0x64, 0x6E},
    {PcKey::f8, "F8", 0x42, 0x5B, 0x65, 0x6F},
    {PcKey::f9, "F9", 0x43, 0x5C, 0x66, 0x70},
    {PcKey::f10, "F10", 0x44, 0x5D, 0x67, 0x71},
    // Enhanced-keyboard keys: function 00h never gives them.
    {PcKey::f11, "F11", 0x85, 0x87, 0x89, 0x8B},
    {PcKey::f12, "F12", 0x86, 0x88, 0x8A, 0x8C},
}};

constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kPcKeys.size(); ++i)
    if (static_cast<std::size_t>(kPcKeys[i].key) != i) return false;
  return true;
}
static_assert(rowsInOrder(), "one row per PcKey, in the enum's order");

constexpr const PcKeyRow& rowOf(PcKey key) {
  return kPcKeys[static_cast<std::size_t>(key)];
}
// The plain scan code of a key.
constexpr uint8_t scanOf(PcKey key) {
  return rowOf(key).plain;
}
// F1 to F10 (n from 1 to 10).
constexpr PcKey functionKey(int n) {
  return static_cast<PcKey>(static_cast<int>(PcKey::f1) + n - 1);
}

static_assert(scanOf(PcKey::esc) == 0x01 && scanOf(PcKey::pgDn) == 0x51 &&
              scanOf(PcKey::f10) == 0x44 && rowOf(PcKey::f1).shift == 0x54);
static_assert(scanOf(functionKey(10)) == 0x44);

// The key event BIOS function 00h gives for a key without a character
// (the cursor block, the function keys) or with the character it has.
constexpr KeyEvent eventOf(PcKey key) {
  switch (key) {
    case PcKey::esc:
      return {0x1B, scanOf(key)};
    case PcKey::backspace:
      return {0x08, scanOf(key)};
    case PcKey::tab:
      return {0x09, scanOf(key)};
    case PcKey::enter:
      return {0x0D, scanOf(key)};
    case PcKey::space:
      return {0x20, scanOf(key)};
    default:
      return {0x00, scanOf(key)};
  }
}

// Scan codes of the letters a to z, and of the printable ASCII characters
// 0x20 to 0x7E on a US keyboard (the shifted characters share their key's
// scan code).
inline constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
inline constexpr std::array<uint8_t, 0x7F - 0x20> kPrintableScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The scan code of a letter, either case.
constexpr uint8_t letterScan(char letter) {
  const char lower =
      letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  return kLetterScanCodes[static_cast<std::size_t>(lower - 'a')];
}
static_assert(letterScan('T') == 0x14 && letterScan('f') == 0x21 && letterScan('z') == 0x2C);

constexpr bool lettersAgree() {
  for (char c = 'a'; c <= 'z'; ++c)
    if (kPrintableScanCodes[static_cast<std::size_t>(c - 0x20)] != letterScan(c) ||
        kPrintableScanCodes[static_cast<std::size_t>(c - 'a' + 'A' - 0x20)] != letterScan(c))
      return false;
  return true;
}
static_assert(lettersAgree());

// The printable character's key: its character code and scan code.
constexpr KeyEvent eventOfCharacter(char c) {
  return {static_cast<uint8_t>(c),
          kPrintableScanCodes[static_cast<std::size_t>(static_cast<uint8_t>(c) - 0x20)]};
}
// Ctrl with a letter: the control character and the letter's scan code.
constexpr KeyEvent eventOfCtrlLetter(char letter) {
  const char lower =
      letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  return {static_cast<uint8_t>(lower - 'a' + 1), letterScan(lower)};
}
// Alt with a letter: no character.
constexpr KeyEvent eventOfAltLetter(char letter) {
  return {0x00, letterScan(letter)};
}
static_assert(eventOfCtrlLetter('s').charCode == 0x13 && eventOfCtrlLetter('S').scanCode == 0x1F);

// Ctrl with a key whose character has a control form: the letters and
// @ [ \ ] ^ _ (Ctrl+2 gives NUL, Ctrl+6 gives 1Eh). The control character is
// the character's low five bits; the scan code is its key's.
constexpr KeyEvent eventOfCtrlCharacter(char c) {
  return {static_cast<uint8_t>(static_cast<uint8_t>(c) & 0x1F), eventOfCharacter(c).scanCode};
}
static_assert(eventOfCtrlCharacter('@').charCode == 0x00 &&
              eventOfCtrlCharacter('@').scanCode == 0x03 &&
              eventOfCtrlCharacter('^').scanCode == 0x07 &&
              eventOfCtrlCharacter('[').charCode == 0x1B &&
              eventOfCtrlCharacter('s').charCode == eventOfCtrlLetter('s').charCode);

// Shift+Tab (back tab): no character, with Tab's scan code.
inline constexpr KeyEvent kBackTab = {0x00, rowOf(PcKey::tab).shift};

// Alt with a key of the top row, 1 to 9, 0, - and =: no character, and scan
// codes of their own (78h to 83h, in that order); empty for any other key.
constexpr std::optional<KeyEvent> eventOfAltTopRow(char c) {
  constexpr std::string_view kTopRow = "1234567890-=";
  const std::size_t at = kTopRow.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return KeyEvent{0x00, static_cast<uint8_t>(0x78 + at)};
}
static_assert(eventOfAltTopRow('1')->scanCode == 0x78 && eventOfAltTopRow('0')->scanCode == 0x81 &&
              eventOfAltTopRow('=')->scanCode == 0x83 && !eventOfAltTopRow('a'));

// The scan codes some key gives through function 00h in every front end: the
// rows of kPcKeys from Esc to F10 (plain, with Shift, Ctrl or Alt), the keys
// of the printable characters, and Alt with 1 to 9 and 0. The terminal's key
// decoder gives every one of them; beyond them it gives only scan code 0 (a
// character typed with no key of its own) and Alt with - and = (82h, 83h),
// which the browser page gives as the keys' own codes. The page's other
// extras are the keypad's *, -, 5 and + (37h, 4Ah, 4Ch, 4Eh). The viewers
// take a KeyTable entry outside this set for one no key reaches.
constexpr std::array<bool, 256> givenScanCodes() {
  std::array<bool, 256> given{};
  for (auto k = static_cast<int>(PcKey::esc); k <= static_cast<int>(PcKey::f10); ++k) {
    const PcKeyRow& row = rowOf(static_cast<PcKey>(k));
    for (const uint8_t scanCode : {row.plain, row.shift, row.ctrl, row.alt}) given[scanCode] = true;
  }
  for (const uint8_t scanCode : kPrintableScanCodes) given[scanCode] = true;
  for (const char c : std::string_view("1234567890")) given[eventOfAltTopRow(c)->scanCode] = true;
  given[0] = false;  // the rows' "no such key"
  return given;
}
inline constexpr std::array<bool, 256> kGivenScanCodes = givenScanCodes();

constexpr bool keyGivesScanCode(uint8_t scanCode) {
  return kGivenScanCodes[scanCode];
}
static_assert(keyGivesScanCode(0x01) && keyGivesScanCode(0x5F) && keyGivesScanCode(0x80) &&
              keyGivesScanCode(0x84) && !keyGivesScanCode(0x00) && !keyGivesScanCode(0x2A) &&
              !keyGivesScanCode(0x4A) && !keyGivesScanCode(0x82) && !keyGivesScanCode(0x85) &&
              !keyGivesScanCode(0xFF));

}  // namespace tildeshow
