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
#include "term/key_decoder.h"

namespace tildeshow::fuzz {

namespace {

uint16_t ax(uint8_t scanCode, uint8_t character) {
  return static_cast<uint16_t>(scanCode << 8 | character);
}

// What function 00h returns on a US keyboard, from the PC's key tables; kept
// apart from the decoder's own tables so that each checks the other.
std::set<uint16_t> biosKeys() {
  std::set<uint16_t> keys;
  // Each keyboard row from its first scan code: unshifted and shifted.
  struct Row {
    uint8_t firstScanCode;
    std::string_view plain, shifted;
  };
  const Row rows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  for (const Row& row : rows)
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto sc = static_cast<uint8_t>(row.firstScanCode + i);
      keys.insert(ax(sc, static_cast<uint8_t>(row.plain[i])));
      keys.insert(ax(sc, static_cast<uint8_t>(row.shifted[i])));
      const char c = row.plain[i];
      if (c >= 'a' && c <= 'z') {
        keys.insert(ax(sc, static_cast<uint8_t>(c - 'a' + 1)));  // Ctrl
        keys.insert(ax(sc, 0x00));                               // Alt
      }
    }
  for (int i = 0; i < 10; ++i) keys.insert(ax(static_cast<uint8_t>(0x78 + i), 0));  // Alt+1..0
  for (uint16_t k : {0x8200, 0x8300}) keys.insert(k);                               // Alt+- Alt+=
  // Ctrl with the other keys that have a control character.
  for (uint16_t k : {0x0300, 0x071E, 0x0C1F, 0x1A1B, 0x1B1D, 0x2B1C, 0x1C0A, 0x0E7F})
    keys.insert(k);
  for (uint16_t k : {0x1C0D, 0x011B, 0x0E08, 0x0F09, 0x0F00, 0x3920}) keys.insert(k);
  for (int i = 0; i < 10; ++i)
    for (uint8_t base : {0x3B, 0x54, 0x5E, 0x68})
      keys.insert(ax(static_cast<uint8_t>(base + i), 0));
  // The cursor block, Num Lock off and with Ctrl.
  for (uint8_t sc : {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x77, 0x84, 0x73,
                     0x74, 0x75, 0x76})
    keys.insert(ax(sc, 0));
  // A character typed as Alt and its code on the keypad: scan code 0.
  for (int c = 1; c <= 0xFF; ++c) keys.insert(ax(0, static_cast<uint8_t>(c)));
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
    out.push_back(ax(k->scanCode, k->charCode));
    ++produced;
  }
  return out;
}

}  // namespace

int checkKeyDecoder(const uint8_t* data, std::size_t size) {
  static const std::set<uint16_t> kBiosKeys = biosKeys();
  if (size < 1) return 0;
  const bool utf8Input = data[0] & 1;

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
  KeyDecoder host({}, utf8Input);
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
  KeyDecoder single({}, utf8Input);
  for (const Timed& t : bytes) single.feed(t.byte, t.atMs);
  single.advance(end);
  std::size_t ignored = 0;
  if (drain(single, ignored) != hostKeys) fail("the same bytes split otherwise give other keys");
  return 0;
}

}  // namespace tildeshow::fuzz

TILDESHOW_FUZZ_ENTRY(checkKeyDecoder)
