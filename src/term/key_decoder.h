#pragma once
// Turns the bytes a terminal sends into the keystrokes BIOS keyboard function
// 00h would return. A pure function of bytes and time: the caller feeds bytes
// with the moment they arrived and tells the decoder when time has passed, so
// the lone-Esc timeout is exact and testable without a terminal.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/pc_services.h"

namespace tildeshow {

// A lone Esc is told from the start of a sequence by this much silence,
// unless ESCDELAY says otherwise.
inline constexpr uint64_t kEscTimeoutMs = 50;

// The lone-Esc time ESCDELAY asks for, in milliseconds as curses reads it:
// a whole number from 1 to 10000; anything else (unset, empty, not a
// number, 0, beyond) leaves the default.
uint64_t escTimeoutFrom(const char* escDelay);

// The lines one notch of a mouse wheel scrolls, as so many Up or Down keys.
inline constexpr int kWheelLines = 3;

// A key string the terminal's description names, and what it stands for;
// an empty key means a key the BIOS never returns (F11, F12): dropped.
struct KeyString {
  std::string bytes;
  std::optional<KeyEvent> key;
};

class KeyDecoder {
 public:
  // `described`: the terminal's own key strings; they take precedence over
  // the built-in table of common terminals. `input`: the character set of
  // what is typed beyond ASCII.
  explicit KeyDecoder(const std::vector<KeyString>& described = {}, Charset input = Charset::utf8,
                      uint64_t escTimeoutMs = kEscTimeoutMs);

  // The terminal reports the mouse (xterm's SGR form, or its first form): a
  // wheel notch becomes kWheelLines Up or Down keys, every other report is
  // dropped.
  void reportWheel(bool on) { wheel_ = on; }

  void feed(uint8_t byte, uint64_t nowMs);
  void feed(std::span<const uint8_t> bytes, uint64_t nowMs);
  // Time has reached nowMs with no byte: a pending prefix whose time is up is
  // settled (a lone Esc is delivered, a cut sequence dropped).
  void advance(uint64_t nowMs);

  // Forgets every key decoded and not taken, and drops the key that a
  // sequence in progress becomes: what was typed before now never becomes a
  // key.
  void clear();
  // The bytes in progress were typed before a discard of the keys waiting:
  // whatever key they turn into (a lone Esc at its time-out, a sequence when
  // it ends) is dropped. Bytes that cannot continue them start afresh.
  void dropPending();

  // The next decoded key, taken.
  std::optional<KeyEvent> next();
  bool hasKey() const { return !keys_.empty(); }
  // A key of this kind is among those decoded and not taken.
  bool holds(KeyEvent key) const;
  // When advance() must be called to settle a pending prefix.
  std::optional<uint64_t> deadlineMs() const;

 private:
  enum class State : uint8_t { ground, escape, csi, ss3, csiBracket, utf8, mouse };
  void ground(uint8_t byte);
  void afterEscape(uint8_t byte);
  void endSequence();
  void wheelNotch(int button);
  void settle();
  // A key from the bytes in progress: kept, or dropped by dropPending.
  void deliver(KeyEvent k);

  // The key a whole escape sequence stands for; empty: none, or dropped.
  std::optional<KeyEvent> sequenceKey(std::string_view bytes) const;

  // The terminal's own key strings that start with Esc; they come before the
  // built-in table.
  std::vector<KeyString> described_;
  Charset input_;
  bool utf8Input() const { return input_ == Charset::utf8; }
  uint64_t escTimeoutMs_;
  bool wheel_ = false;
  State state_ = State::ground;
  std::string pending_;  // the bytes of the sequence or character in progress
  int utf8Remaining_ = 0;
  bool altPrefix_ = false;  // an Esc came before the character in progress
  bool dropping_ = false;   // the key the bytes in progress give is dropped
  uint64_t startedMs_ = 0;
  uint64_t nowMs_ = 0;
  std::deque<KeyEvent> keys_;
};

}  // namespace tildeshow
