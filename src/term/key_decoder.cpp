#include "term/key_decoder.h"

#include <array>

#include "platform/cp437.h"

namespace tildeshow {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the printable ASCII characters, 0x20 to 0x7E, on a US keyboard.
constexpr std::array<uint8_t, 95> kPrintableScanCodes = {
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
static_assert(kPrintableScanCodes.size() == 0x7F - 0x20);

constexpr KeyEvent key(uint8_t scanCode, uint8_t charCode = 0) {
  return {charCode, scanCode};
}

// The grey cursor block: the final byte of its CSI form, the number of its
// "CSI n ~" form, its code, and its code with Ctrl (0: none in function 00h).
struct CursorKey {
  char final;  // 0: only the "~" form
  int number;  // 0: only the letter form
  uint8_t scanCode;
  uint8_t ctrlScanCode;
};
constexpr std::array<CursorKey, 10> kCursorKeys = {{
    {'A', 0, 0x48, 0x00},  // Up
    {'B', 0, 0x50, 0x00},  // Down
    {'C', 0, 0x4D, 0x74},  // Right
    {'D', 0, 0x4B, 0x73},  // Left
    {'H', 1, 0x47, 0x77},  // Home
    {'F', 4, 0x4F, 0x75},  // End
    {0, 2, 0x52, 0x00},    // Ins
    {0, 3, 0x53, 0x00},    // Del
    {0, 5, 0x49, 0x84},    // PgUp
    {0, 6, 0x51, 0x76},    // PgDn
}};

// F1 to F10 as "CSI n ~" (F1 to F4 also as SS3 P to S).
constexpr std::array<int, 10> kFunctionNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
constexpr uint8_t kF1 = 0x3B, kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;

// xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl.
constexpr int kShift = 2, kAlt = 3, kCtrl = 5;

std::map<std::string, std::optional<KeyEvent>> builtInSequences() {
  std::map<std::string, std::optional<KeyEvent>> s;
  const std::string csi = "\x1b[", ss3 = "\x1bO";
  for (const CursorKey& k : kCursorKeys) {
    const auto plain = key(k.scanCode);
    if (k.final) {
      s[csi + k.final] = plain;
      s[ss3 + k.final] = plain;
      s[csi + "1;" + std::to_string(kShift) + k.final] = plain;
      if (k.ctrlScanCode) s[csi + "1;" + std::to_string(kCtrl) + k.final] = key(k.ctrlScanCode);
    }
    if (k.number) {
      const std::string n = std::to_string(k.number);
      s[csi + n + "~"] = plain;
      s[csi + n + ";" + std::to_string(kShift) + "~"] = plain;
      s[csi + n + "$"] = plain;  // rxvt's Shift
      if (k.ctrlScanCode) {
        s[csi + n + ";" + std::to_string(kCtrl) + "~"] = key(k.ctrlScanCode);
        s[csi + n + "^"] = key(k.ctrlScanCode);  // rxvt's Ctrl
      }
    }
  }
  // The other spellings of Home and End, and rxvt's shifted and Ctrl arrows.
  for (const char* home : {"7~", "7$"}) s[csi + home] = key(0x47);
  for (const char* end : {"8~", "8$"}) s[csi + end] = key(0x4F);
  s[csi + "7^"] = key(0x77);
  s[csi + "8^"] = key(0x75);
  s[csi + "a"] = key(0x48);
  s[csi + "b"] = key(0x50);
  s[csi + "c"] = key(0x4D);
  s[csi + "d"] = key(0x4B);
  s[ss3 + "c"] = key(0x74);
  s[ss3 + "d"] = key(0x73);

  const std::array<std::pair<int, uint8_t>, 3> modified = {
      {{kShift, kShiftF1}, {kCtrl, kCtrlF1}, {kAlt, kAltF1}}};
  for (int i = 0; i < 10; ++i) {
    const auto plain = key(static_cast<uint8_t>(kF1 + i));
    const std::string n = std::to_string(kFunctionNumbers[i]);
    s[csi + n + "~"] = plain;
    for (const auto& [m, base] : modified)
      s[csi + n + ";" + std::to_string(m) + "~"] = key(static_cast<uint8_t>(base + i));
    if (i < 4) {
      const char final = static_cast<char>('P' + i);
      s[ss3 + final] = plain;
      for (const auto& [m, base] : modified)
        s[csi + "1;" + std::to_string(m) + final] = key(static_cast<uint8_t>(base + i));
    }
    if (i < 5) s[csi + "[" + static_cast<char>('A' + i)] = plain;  // the Linux console
  }
  s[csi + "Z"] = key(0x0F);        // Shift+Tab
  s[ss3 + "M"] = key(0x1C, 0x0D);  // keypad Enter
  return s;
}

// The code page 437 byte of a Unicode character typed, if it has one.
std::optional<uint8_t> cp437Of(char32_t c) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (kCp437Glyphs[b] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}

std::optional<char32_t> decodeUtf8(const std::string& bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  char32_t c = lead >= 0xF0 ? lead & 0x07 : lead >= 0xE0 ? lead & 0x0F : lead & 0x1F;
  for (size_t i = 1; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

int utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A byte with no Esc before it, as function 00h gives it.
std::optional<KeyEvent> singleByte(uint8_t b) {
  switch (b) {
    case 0x0D:
      return key(0x1C, 0x0D);
    case 0x0A:
      return key(0x24, 0x0A);  // Ctrl+J
    case 0x08:
    case 0x7F:
      return key(0x0E, 0x08);  // Backspace, as BS or as DEL
    case 0x09:
      return key(0x0F, 0x09);
    case 0x00:
      return key(0x03, 0x00);  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x1C:
      return key(0x2B, 0x1C);
    case 0x1D:
      return key(0x1B, 0x1D);
    case 0x1E:
      return key(0x07, 0x1E);  // Ctrl+6
    case 0x1F:
      return key(0x0C, 0x1F);  // Ctrl+-
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return key(scanCodeOf(static_cast<char>('a' + b - 1)), b);
  if (b >= 0x20 && b <= 0x7E) return key(scanCodeOf(static_cast<char>(b)), b);
  return std::nullopt;
}

// Esc and then a byte: Alt and the key, where function 00h has such a key.
std::optional<KeyEvent> altOf(uint8_t b) {
  if (b >= 'a' && b <= 'z') return key(scanCodeOf(static_cast<char>(b)));
  if (b >= 'A' && b <= 'Z') return key(scanCodeOf(static_cast<char>(b)));
  if (b >= '1' && b <= '9') return key(static_cast<uint8_t>(0x78 + b - '1'));
  if (b == '0') return key(0x81);
  if (b == '-') return key(0x82);
  if (b == '=') return key(0x83);
  if (b == ' ') return key(0x39, 0x20);
  return std::nullopt;
}

}  // namespace

uint8_t scanCodeOf(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b <= 0x7E ? kPrintableScanCodes[b - 0x20] : 0;
}

KeyDecoder::KeyDecoder(const std::vector<KeyString>& described, bool utf8Input)
    : sequences_(builtInSequences()), utf8Input_(utf8Input) {
  for (const KeyString& k : described)
    if (k.bytes.size() > 1 && k.bytes[0] == static_cast<char>(kEsc)) sequences_[k.bytes] = k.key;
}

void KeyDecoder::feed(std::span<const uint8_t> bytes, uint64_t nowMs) {
  for (uint8_t b : bytes) feed(b, nowMs);
}

void KeyDecoder::feed(uint8_t byte, uint64_t nowMs) {
  advance(nowMs);
  nowMs_ = nowMs;
  switch (state_) {
    case State::ground:
      startedMs_ = nowMs;
      ground(byte);
      return;
    case State::escape:
      afterEscape(byte);
      return;
    case State::ss3:
    case State::csiBracket:
      if (byte < 0x20 || byte > 0x7E) break;
      pending_ += static_cast<char>(byte);
      endSequence();
      return;
    case State::csi:
      if (byte < 0x20 || byte > 0x7E) break;
      pending_ += static_cast<char>(byte);
      if (pending_.size() == 3 && byte == '[') {
        state_ = State::csiBracket;
      } else if (byte >= 0x40 || byte == '$') {
        endSequence();  // a final byte ("$" ends rxvt's shifted keys)
      } else if (pending_.size() > 32) {
        pending_.resize(2);  // far too long to be a key: drop it when it ends
      }
      return;
    case State::utf8:
      if ((byte & 0xC0) != 0x80) break;
      pending_ += static_cast<char>(byte);
      if (--utf8Remaining_ == 0) {
        const auto c = decodeUtf8(pending_);
        const auto b = c ? cp437Of(*c) : std::nullopt;
        if (b && !altPrefix_) deliver(key(0x00, *b));  // as typed on the keypad with Alt
        dropping_ = false;
        state_ = State::ground;
        pending_.clear();
      }
      return;
  }
  // A byte that cannot continue the sequence in progress: the sequence is
  // dropped whole and the byte starts afresh.
  state_ = State::ground;
  pending_.clear();
  startedMs_ = nowMs;
  ground(byte);
}

void KeyDecoder::ground(uint8_t byte) {
  altPrefix_ = false;
  dropping_ = false;
  if (byte == kEsc) {
    state_ = State::escape;
    pending_ = "\x1b";
    return;
  }
  if (byte >= 0x80) {
    utf8Remaining_ = utf8Input_ ? utf8Length(byte) - 1 : -1;
    if (utf8Remaining_ > 0) {
      state_ = State::utf8;
      pending_ = std::string(1, static_cast<char>(byte));
    }
    return;
  }
  if (const auto k = singleByte(byte)) keys_.push_back(*k);
}

void KeyDecoder::afterEscape(uint8_t byte) {
  pending_ += static_cast<char>(byte);
  if (byte == '[') {
    state_ = State::csi;
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else if (byte == kEsc) {
    // Esc twice: the first was a key of its own.
    deliver(key(0x01, kEsc));
    pending_ = "\x1b";
    startedMs_ = nowMs_;
  } else if (byte >= 0x80 && utf8Input_ && utf8Length(byte) > 1) {
    state_ = State::utf8;  // Alt and a character: no such key, read past it
    altPrefix_ = true;
    utf8Remaining_ = utf8Length(byte) - 1;
    pending_ = std::string(1, static_cast<char>(byte));
  } else {
    if (const auto k = altOf(byte)) deliver(*k);
    dropping_ = false;
    state_ = State::ground;
    pending_.clear();
  }
}

void KeyDecoder::endSequence() {
  const auto found = sequences_.find(pending_);
  if (found != sequences_.end() && found->second) deliver(*found->second);
  dropping_ = false;
  state_ = State::ground;
  pending_.clear();
}

void KeyDecoder::advance(uint64_t nowMs) {
  if (state_ != State::ground && nowMs >= startedMs_ + kEscTimeoutMs) settle();
}

void KeyDecoder::settle() {
  if (state_ == State::escape) deliver(key(0x01, kEsc));
  if (state_ == State::ss3) deliver(*altOf('O'));  // Esc and O, typed apart
  // A cut sequence or character is dropped.
  dropping_ = false;
  state_ = State::ground;
  pending_.clear();
}

void KeyDecoder::clear() {
  keys_.clear();
  dropPending();
}

void KeyDecoder::dropPending() {
  dropping_ = state_ != State::ground;
}

void KeyDecoder::deliver(KeyEvent k) {
  if (dropping_)
    dropping_ = false;
  else
    keys_.push_back(k);
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<uint64_t> KeyDecoder::deadlineMs() const {
  if (state_ == State::ground) return std::nullopt;
  return startedMs_ + kEscTimeoutMs;
}

}  // namespace tildeshow
