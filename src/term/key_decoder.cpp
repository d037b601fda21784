#include "term/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

using bytes::kEsc;

constexpr KeyEvent keyOf(PcKey k) {
  return {0x00, scanOf(k)};
}
constexpr KeyEvent ctrlOf(PcKey k) {
  return {0x00, rowOf(k).ctrl};
}

// The grey cursor block: the final byte of its CSI form and the number of
// its "CSI n ~" form.
struct CursorKey {
  char final;  // 0: only the "~" form
  int number;  // 0: only the letter form
  PcKey key;
};
constexpr std::array<CursorKey, 10> kCursorKeys = {{
    {'A', 0, PcKey::up},
    {'B', 0, PcKey::down},
    {'C', 0, PcKey::right},
    {'D', 0, PcKey::left},
    {'H', 1, PcKey::home},
    {'F', 4, PcKey::end},
    {0, 2, PcKey::ins},
    {0, 3, PcKey::del},
    {0, 5, PcKey::pgUp},
    {0, 6, PcKey::pgDn},
}};

// F1 to F10 as "CSI n ~" (F1 to F4 also as SS3 P to S).
constexpr std::array<int, 10> kFunctionNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};

// xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl.
constexpr int kShift = 2, kAlt = 3, kCtrl = 5;

// The built-in table, made at compile time: a later entry for the same
// bytes takes the place of an earlier one.
struct Sequence {
  std::array<char, 7> bytes{};
  uint8_t size = 0;
  KeyEvent key{};
  std::string_view view() const { return {bytes.data(), size}; }
};

class SequenceTable {
 public:
  constexpr const Sequence* begin() const { return entries_.data(); }
  constexpr const Sequence* end() const { return entries_.data() + count_; }

  // ESC, the introducer ('[' or 'O'), then the text and numbers given.
  struct Builder {
    Sequence& s;
    constexpr Builder& operator<<(char c) {
      s.bytes[s.size++] = c;
      return *this;
    }
    constexpr Builder& operator<<(const char* text) {
      while (*text != '\0') *this << *text++;
      return *this;
    }
    constexpr Builder& operator<<(int n) {
      if (n >= 10) *this << static_cast<char>('0' + n / 10);
      return *this << static_cast<char>('0' + n % 10);
    }
  };
  constexpr Builder add(char introducer, KeyEvent key) {
    Sequence& s = entries_[count_++];
    s.key = key;
    Builder b{s};
    b << static_cast<char>(kEsc) << introducer;
    return b;
  }

 private:
  std::array<Sequence, 160> entries_{};
  std::size_t count_ = 0;
};

constexpr SequenceTable builtInSequences() {
  SequenceTable s;
  constexpr char csi = '[', ss3 = 'O';
  for (const CursorKey& k : kCursorKeys) {
    const KeyEvent plain = keyOf(k.key);
    // 0: function 00h has no such key with Ctrl.
    const bool hasCtrl = rowOf(k.key).ctrl != 0;
    if (k.final) {
      s.add(csi, plain) << k.final;
      s.add(ss3, plain) << k.final;
      s.add(csi, plain) << "1;" << kShift << k.final;
      if (hasCtrl) s.add(csi, ctrlOf(k.key)) << "1;" << kCtrl << k.final;
    }
    if (k.number) {
      s.add(csi, plain) << k.number << '~';
      s.add(csi, plain) << k.number << ';' << kShift << '~';
      s.add(csi, plain) << k.number << '$';  // rxvt's Shift
      if (hasCtrl) {
        s.add(csi, ctrlOf(k.key)) << k.number << ';' << kCtrl << '~';
        s.add(csi, ctrlOf(k.key)) << k.number << '^';  // rxvt's Ctrl
      }
    }
  }
  // The other spellings of Home and End, and rxvt's shifted and Ctrl arrows.
  for (const char* home : {"7~", "7$"}) s.add(csi, keyOf(PcKey::home)) << home;
  for (const char* end : {"8~", "8$"}) s.add(csi, keyOf(PcKey::end)) << end;
  s.add(csi, ctrlOf(PcKey::home)) << "7^";
  s.add(csi, ctrlOf(PcKey::end)) << "8^";
  s.add(csi, keyOf(PcKey::up)) << 'a';
  s.add(csi, keyOf(PcKey::down)) << 'b';
  s.add(csi, keyOf(PcKey::right)) << 'c';
  s.add(csi, keyOf(PcKey::left)) << 'd';
  s.add(ss3, ctrlOf(PcKey::right)) << 'c';
  s.add(ss3, ctrlOf(PcKey::left)) << 'd';

  for (int i = 0; i < 10; ++i) {
    const PcKeyRow& f = rowOf(functionKey(i + 1));
    const std::array<std::pair<int, uint8_t>, 3> modified = {
        {{kShift, f.shift}, {kCtrl, f.ctrl}, {kAlt, f.alt}}};
    const KeyEvent plain{0x00, f.plain};
    const int n = kFunctionNumbers[static_cast<std::size_t>(i)];
    s.add(csi, plain) << n << '~';
    for (const auto& [m, scan] : modified) s.add(csi, KeyEvent{0x00, scan}) << n << ';' << m << '~';
    if (i < 4) {
      const char final = static_cast<char>('P' + i);
      s.add(ss3, plain) << final;
      for (const auto& [m, scan] : modified) s.add(csi, KeyEvent{0x00, scan}) << "1;" << m << final;
    }
    if (i < 5) s.add(csi, plain) << '[' << static_cast<char>('A' + i);  // the Linux console
  }
  s.add(csi, kBackTab) << 'Z';               // Shift+Tab
  s.add(ss3, eventOf(PcKey::enter)) << 'M';  // keypad Enter
  return s;
}
constexpr SequenceTable kBuiltInSequences = builtInSequences();

// The code page 437 byte of a Unicode character typed, if it has one.
std::optional<uint8_t> cp437Of(char32_t c) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (kCp437Glyphs[b] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}

// A byte with no Esc before it, as function 00h gives it.
std::optional<KeyEvent> singleByte(uint8_t b) {
  switch (b) {
    case bytes::kCarriageReturn:
      return eventOf(PcKey::enter);
    case bytes::kLineFeed:
      return eventOfCtrlLetter('j');
    case bytes::kBackspace:
    case bytes::kDelete:
      return eventOf(PcKey::backspace);  // Backspace, as BS or as DEL
    case bytes::kTab:
      return eventOf(PcKey::tab);
    case bytes::kNul:
      return KeyEvent{0x00, eventOfCharacter('2').scanCode};  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x1C:
      return KeyEvent{b, eventOfCharacter('\\').scanCode};  // Ctrl+backslash
    case 0x1D:
      return KeyEvent{b, eventOfCharacter(']').scanCode};  // Ctrl+]
    case 0x1E:
      return KeyEvent{b, eventOfCharacter('6').scanCode};  // Ctrl+6
    case 0x1F:
      return KeyEvent{b, eventOfCharacter('-').scanCode};  // Ctrl+-
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return eventOfCtrlLetter(static_cast<char>('a' + b - 1));
  if (b >= bytes::kSpace && b < bytes::kDelete) return eventOfCharacter(static_cast<char>(b));
  return std::nullopt;
}

// Esc and then a byte: Alt and the key, where function 00h has such a key.
std::optional<KeyEvent> altOf(uint8_t b) {
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
    return eventOfAltLetter(static_cast<char>(b));
  if (b == bytes::kSpace) return eventOf(PcKey::space);
  return eventOfAltTopRow(static_cast<char>(b));
}

}  // namespace

uint64_t escTimeoutFrom(const char* escDelay) {
  if (escDelay == nullptr || *escDelay == '\0') return kEscTimeoutMs;
  uint64_t ms = 0;
  for (const char* c = escDelay; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kEscTimeoutMs;
    ms = ms * 10 + static_cast<uint64_t>(*c - '0');
    if (ms > 10'000) return kEscTimeoutMs;
  }
  return ms == 0 ? kEscTimeoutMs : ms;
}

KeyDecoder::KeyDecoder(const std::vector<KeyString>& described, Charset input,
                       uint64_t escTimeoutMs)
    : input_(input), escTimeoutMs_(escTimeoutMs) {
  for (const KeyString& k : described)
    if (k.bytes.size() > 1 && k.bytes[0] == static_cast<char>(kEsc)) described_.push_back(k);
}

bool KeyDecoder::holds(KeyEvent key) const {
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::optional<KeyEvent> KeyDecoder::sequenceKey(std::string_view bytes) const {
  // The terminal's own strings first, the last of equal ones winning.
  for (auto k = described_.rbegin(); k != described_.rend(); ++k)
    if (k->bytes == bytes) return k->key;
  const Sequence* found = nullptr;
  for (const Sequence& s : kBuiltInSequences)
    if (s.view() == bytes) found = &s;
  if (found != nullptr) return found->key;
  return std::nullopt;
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
    case State::mouse:
      // The first form's button, column and row: a byte each, any value.
      pending_ += static_cast<char>(byte);
      if (pending_.size() == 6) {
        wheelNotch(static_cast<uint8_t>(pending_[3]) - 32);
        dropping_ = false;
        state_ = State::ground;
        pending_.clear();
      }
      return;
    case State::utf8:
      if ((byte & 0xC0) != 0x80) break;
      pending_ += static_cast<char>(byte);
      if (--utf8Remaining_ == 0) {
        const utf8::Decoded c = utf8::decode(pending_, 0);
        const auto b = c.length > 0 ? cp437Of(c.codePoint) : std::nullopt;
        // No scan code: as typed on the keypad with Alt held.
        if (b && !altPrefix_) deliver(KeyEvent{*b, 0x00});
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
    if (!utf8Input()) {
      // A character of a Latin set: its byte stands for it alone.
      const auto cp = codePointOfByte(byte, input_);
      if (const auto b = cp ? cp437Of(*cp) : std::nullopt) keys_.push_back(KeyEvent{*b, 0x00});
      return;
    }
    utf8Remaining_ = utf8::sequenceLength(byte) - 1;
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
    deliver(eventOf(PcKey::esc));
    pending_ = "\x1b";
    startedMs_ = nowMs_;
  } else if (byte >= 0x80 && utf8Input() && utf8::sequenceLength(byte) > 1) {
    state_ = State::utf8;  // Alt and a character: no such key, read past it
    altPrefix_ = true;
    utf8Remaining_ = utf8::sequenceLength(byte) - 1;
    pending_ = std::string(1, static_cast<char>(byte));
  } else {
    if (const auto k = altOf(byte)) deliver(*k);
    dropping_ = false;
    state_ = State::ground;
    pending_.clear();
  }
}

void KeyDecoder::endSequence() {
  if (wheel_ && pending_ == "\x1b[M") {
    state_ = State::mouse;
    return;
  }
  if (wheel_ && pending_.starts_with("\x1b[<")) {
    // CSI < button ; column ; row M (pressed) or m (released).
    if (pending_.back() == 'M') wheelNotch(std::atoi(pending_.c_str() + 3));
    dropping_ = false;
    state_ = State::ground;
    pending_.clear();
    return;
  }
  if (const std::optional<KeyEvent> key = sequenceKey(pending_)) deliver(*key);
  dropping_ = false;
  state_ = State::ground;
  pending_.clear();
}

void KeyDecoder::wheelNotch(int button) {
  // Shift, Alt and Ctrl are bits 2 to 4; the wheel is buttons 64 and 65.
  const int wheel = button & ~(4 | 8 | 16);
  if (wheel != 64 && wheel != 65) return;
  if (dropping_) {
    dropping_ = false;  // typed ahead of a discard: the notch goes with it
    return;
  }
  const KeyEvent k = eventOf(wheel == 64 ? PcKey::up : PcKey::down);
  for (int i = 0; i < kWheelLines; ++i) keys_.push_back(k);
}

void KeyDecoder::advance(uint64_t nowMs) {
  if (state_ != State::ground && nowMs >= startedMs_ + escTimeoutMs_) settle();
}

void KeyDecoder::settle() {
  if (state_ == State::escape) deliver(eventOf(PcKey::esc));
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
  return startedMs_ + escTimeoutMs_;
}

}  // namespace tildeshow
