// The key decoder on arbitrary byte streams with arbitrary timing. Every key it
// gives is one BIOS function 00h can return; the same bytes at the same times
// give the same keys however they are split into reads and however often the
// host wakes it; no byte is held past the lone-Esc timeout; it never gives
// more keys than it was fed bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "term/key_decoder.h"

namespace tildeshow::fuzz {

namespace {

uint16_t ax(KeyEvent key) {
  return static_cast<uint16_t>(key.scanCode << 8 | key.charCode);
}

// What function 00h returns on a US keyboard, from the PC's key table: the
// decoder reads terminal sequences, and each key it makes of them must be
// one the PC has.
std::set<uint16_t> biosKeys() {
  std::set<uint16_t> keys;
  // The printable characters, plain and shifted, each with its key's scan code.
  for (int c = bytes::kSpace; c < bytes::kDelete; ++c)
    keys.insert(ax(eventOfCharacter(static_cast<char>(c))));
  for (char c = 'a'; c <= 'z'; ++c) {
    keys.insert(ax(eventOfCtrlLetter(c)));
    keys.insert(ax(eventOfAltLetter(c)));
  }
  for (char c : std::string_view("1234567890-=")) keys.insert(ax(*eventOfAltTopRow(c)));
  // Ctrl with the other keys that have a control character.
  for (char c : {'@', '^', '_', '[', ']', '\\'}) keys.insert(ax(eventOfCtrlCharacter(c)));
  // The keys with a character of their own, and what Shift and Ctrl make of
  // the ones where that differs: Shift+Tab has none, Ctrl+Enter is LF,
  // Ctrl+Backspace is DEL.
  for (PcKey k : {PcKey::esc, PcKey::backspace, PcKey::tab, PcKey::enter, PcKey::space})
    keys.insert(ax(eventOf(k)));
  keys.insert(ax({0x00, rowOf(PcKey::tab).shift}));
  keys.insert(ax({bytes::kLineFeed, rowOf(PcKey::enter).ctrl}));
  keys.insert(ax({bytes::kDelete, rowOf(PcKey::backspace).ctrl}));
  // The cursor block (Num Lock off) and F1 to F10, plain and with Shift,
  // Ctrl or Alt where the BIOS has that key; function 00h gives no F11, F12.
  for (auto k = static_cast<int>(PcKey::up); k <= static_cast<int>(PcKey::f10); ++k) {
    const PcKeyRow& row = rowOf(static_cast<PcKey>(k));
    for (uint8_t scanCode : {row.plain, row.shift, row.ctrl, row.alt})
      if (scanCode != 0) keys.insert(ax({0x00, scanCode}));
  }
  // A character typed as Alt and its code on the keypad: scan code 0.
  for (int c = 1; c <= 0xFF; ++c) keys.insert(ax({static_cast<uint8_t>(c), 0x00}));
  return keys;
}

struct Timed {
  uint8_t byte;
  uint64_t atMs;
};

// Delays between reads: around the lone-Esc timeout most of all.
constexpr uint64_t kDelays[8] = {0,   0, 1, 10, kEscTimeoutMs - 1, kEscTimeoutMs, kEscTimeoutMs + 1,
                                 1000};

std::vector<uint16_t> drain(KeyDecoder& d, std::size_t& produced) {
  std::vector<uint16_t> out;
  while (const auto k = d.next()) {
    out.push_back(ax(*k));
    ++produced;
  }
  return out;
}

}  // namespace

int checkKeyDecoder(const uint8_t* data, std::size_t size) {
  static const std::set<uint16_t> kBiosKeys = biosKeys();
  if (size < 1) return 0;
  const auto input = static_cast<Charset>(data[0] % kCharsets);

  // The stream: a control byte (delay before the read, length of the read)
  // and the bytes of that read.
  struct Read {
    std::size_t first, count;
    uint64_t atMs;
  };
  std::vector<Timed> bytes;
  std::vector<Read> reads;
  uint64_t now = 0;
  for (std::size_t i = 1; i < size;) {
    const uint8_t control = data[i++];
    now += kDelays[control >> 5];
    const std::size_t count = std::min<std::size_t>((control & 0x1F) % 12 + 1, size - i);
    reads.push_back({bytes.size(), count, now});
    for (std::size_t j = 0; j < count; ++j) bytes.push_back({data[i + j], now});
    i += count;
  }
  const uint64_t end = now + kEscTimeoutMs;

  // As the terminal host runs it: a read at a time, woken at each deadline
  // that falls before the next read.
  KeyDecoder host({}, input);
  std::vector<uint16_t> hostKeys;
  std::size_t produced = 0, fed = 0;
  for (const Read& r : reads) {
    while (const auto deadline = host.deadlineMs()) {
      if (*deadline > r.atMs) break;
      host.advance(*deadline);
      if (host.deadlineMs() == deadline) fail("a deadline passed and the prefix is still held");
    }
    std::vector<uint8_t> chunk;
    for (std::size_t j = 0; j < r.count; ++j) chunk.push_back(bytes[r.first + j].byte);
    host.feed(chunk, r.atMs);
    fed += r.count;
    if (const auto deadline = host.deadlineMs(); deadline && *deadline > r.atMs + kEscTimeoutMs)
      fail("a byte is held past the timeout");
    for (uint16_t k : drain(host, produced)) hostKeys.push_back(k);
    if (produced > fed) fail("more keys than bytes");
  }
  host.advance(end);
  if (host.deadlineMs()) fail("bytes held after the timeout with no more input");
  for (uint16_t k : drain(host, produced)) hostKeys.push_back(k);
  if (produced > fed) fail("more keys than bytes");

  for (uint16_t k : hostKeys)
    if (!kBiosKeys.contains(k)) {
      std::fprintf(stderr, "key %04X\n", k);
      fail("a key function 00h never returns");
    }

  // The same bytes one at a time, never woken between them, keys taken only
  // at the end: the same keys.
  KeyDecoder single({}, input);
  for (const Timed& t : bytes) single.feed(t.byte, t.atMs);
  single.advance(end);
  std::size_t ignored = 0;
  if (drain(single, ignored) != hostKeys) fail("the same bytes split otherwise give other keys");
  return 0;
}

}  // namespace tildeshow::fuzz

TILDESHOW_FUZZ_ENTRY(checkKeyDecoder)
