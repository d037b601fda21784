// The key decoder: terminal bytes in, BIOS function 00h keystrokes out.

#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/scan_codes.h"

namespace tildeshow {
namespace {

std::vector<KeyEvent> decode(KeyDecoder& d, const std::string& bytes, uint64_t atMs) {
  d.feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), atMs);
  std::vector<KeyEvent> keys;
  while (auto k = d.next()) keys.push_back(*k);
  return keys;
}

// Bytes arriving at once, then enough silence to settle anything pending.
std::vector<KeyEvent> decodeAll(const std::string& bytes,
                                const std::vector<KeyString>& described = {}) {
  KeyDecoder d(described);
  auto keys = decode(d, bytes, 1000);
  d.advance(1000 + kEscTimeoutMs);
  while (auto k = d.next()) keys.push_back(*k);
  return keys;
}

constexpr KeyEvent k(uint16_t ax) {
  return KeyEvent{static_cast<uint8_t>(ax & 0xFF), static_cast<uint8_t>(ax >> 8)};
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<KeyEvent> keys;
};

TEST(KeyDecoder, BytesGiveTheKeysOfFunction00h) {
  const std::vector<Case> cases = {
      {"letter", "a", {k(0x1E61)}},
      {"shifted letter", "A", {k(0x1E41)}},
      {"Ctrl+A", "\x01", {k(0x1E01)}},
      {"Ctrl+S", "\x13", {k(0x1F13)}},
      {"Ctrl+C", "\x03", {k(0x2E03)}},
      {"Alt+S", "\x1bs", {k(0x1F00)}},
      {"Alt+Shift+S", "\x1bS", {k(0x1F00)}},
      {"digit", "1", {k(0x0231)}},
      {"shifted digit", "@", {k(0x0340)}},
      {"Alt+1",
       "\x1b"
       "1",
       {k(0x7800)}},
      {"Alt+0",
       "\x1b"
       "0",
       {k(0x8100)}},
      {"punctuation", "~", {k(0x297E)}},
      {"Enter", "\r", {k(0x1C0D)}},
      {"Backspace as DEL", "\x7f", {k(0x0E08)}},
      {"Backspace as BS", "\x08", {k(0x0E08)}},
      {"Tab", "\t", {k(0x0F09)}},
      {"Shift+Tab", "\x1b[Z", {k(0x0F00)}},
      {"Space", " ", {k(0x3920)}},
      {"Up", "\x1b[A", {k(0x4800)}},
      {"Up in application mode", "\x1bOA", {k(0x4800)}},
      {"Down", "\x1b[B", {k(0x5000)}},
      {"Right", "\x1b[C", {k(0x4D00)}},
      {"Left", "\x1b[D", {k(0x4B00)}},
      {"Home", "\x1b[H", {k(0x4700)}},
      {"Home as 1~", "\x1b[1~", {k(0x4700)}},
      {"End", "\x1b[F", {k(0x4F00)}},
      {"End as 4~", "\x1b[4~", {k(0x4F00)}},
      {"PgUp", "\x1b[5~", {k(0x4900)}},
      {"PgDn", "\x1b[6~", {k(0x5100)}},
      {"Ins", "\x1b[2~", {k(0x5200)}},
      {"Del", "\x1b[3~", {k(0x5300)}},
      {"Shift+Up is Up", "\x1b[1;2A", {k(0x4800)}},
      {"F1", "\x1bOP", {k(0x3B00)}},
      {"F4", "\x1bOS", {k(0x3E00)}},
      {"F5", "\x1b[15~", {k(0x3F00)}},
      {"F10", "\x1b[21~", {k(0x4400)}},
      {"F1 on the Linux console", "\x1b[[A", {k(0x3B00)}},
      {"Shift+F1", "\x1b[1;2P", {k(0x5400)}},
      {"Shift+F10", "\x1b[21;2~", {k(0x5D00)}},
      {"Ctrl+F5", "\x1b[15;5~", {k(0x6200)}},
      {"Alt+F2", "\x1b[1;3Q", {k(0x6900)}},
      {"Ctrl+Left", "\x1b[1;5D", {k(0x7300)}},
      {"Ctrl+Right", "\x1b[1;5C", {k(0x7400)}},
      {"Ctrl+Home", "\x1b[1;5H", {k(0x7700)}},
      {"Ctrl+End", "\x1b[1;5F", {k(0x7500)}},
      {"Ctrl+PgUp", "\x1b[5;5~", {k(0x8400)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {k(0x7600)}},
      {"F11 is never returned", "\x1b[23~", {}},
      {"F12 is never returned", "\x1b[24~", {}},
      {"Ctrl+Up has no code", "\x1b[1;5A", {}},
      {"Alt+Up has no code", "\x1b[1;3A", {}},
      {"an unknown sequence is dropped whole", "\x1b[99;7zq", {k(0x1071)}},
      {"a mouse-like report is dropped whole", "\x1b[<0;12;5Mx", {k(0x2D78)}},
      {"a cut sequence is dropped, the next byte starts afresh", "\x1b[1\r", {k(0x1C0D)}},
      {"typed in a row", "ab\x1b[6~c", {k(0x1E61), k(0x3062), k(0x5100), k(0x2E63)}},
      {"a CP437 character typed", "\xc3\xa9", {k(0x0082)}},
      {"a shade typed", "\xe2\x96\x91", {k(0x00B0)}},
      {"a character CP437 lacks",
       "\xe2\x82\xac"
       "a",
       {k(0x1E61)}},
      {"Alt with a non-ASCII character", "\x1b\xc3\xa9z", {k(0x2C7A)}},
      {"lone Esc", "\x1b", {k(0x011B)}},
      {"Esc twice", "\x1b\x1b", {k(0x011B), k(0x011B)}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.what;
}

// The viewers take a quit key outside keyGivesScanCode's set for one no key
// reaches: the decoder must give every scan code of the set, and beyond it
// only the extras the set's comment names.
TEST(KeyDecoder, GivesEveryScanCodeOfTheKeysEveryFrontEndHas) {
  std::vector<std::string> inputs;
  for (int b = 0; b < 0x80; ++b) {
    inputs.push_back(std::string(1, static_cast<char>(b)));
    inputs.push_back("\x1b" + std::string(1, static_cast<char>(b)));
  }
  for (int n = 1; n <= 24; ++n) {
    inputs.push_back("\x1b[" + std::to_string(n) + "~");
    for (int m = 2; m <= 8; ++m)
      inputs.push_back("\x1b[" + std::to_string(n) + ";" + std::to_string(m) + "~");
  }
  for (const char final : std::string("ABCDFHPQRS")) {
    inputs.push_back(std::string("\x1bO") + final);
    for (int m = 2; m <= 8; ++m) inputs.push_back("\x1b[1;" + std::to_string(m) + final);
  }
  std::set<int> given;
  for (const std::string& input : inputs)
    for (const KeyEvent& key : decodeAll(input)) given.insert(key.scanCode);
  for (int code = 0; code < 256; ++code)
    EXPECT_TRUE(!keyGivesScanCode(static_cast<uint8_t>(code)) || given.contains(code))
        << "scan code " << code << " never comes out";
  for (const int code : given) {
    const bool named = code == 0x00 || code == 0x82 || code == 0x83;
    EXPECT_TRUE(keyGivesScanCode(static_cast<uint8_t>(code)) || named) << "scan code " << code;
  }
}

TEST(KeyDecoder, TheTerminalsOwnKeyStringsComeFirst) {
  // A description where F11's string means Shift+F1 and F5 sends something else.
  const std::vector<KeyString> described = {
      {"\x1b[23~", k(0x5400)}, {"\x1b[15~", std::nullopt}, {"\x1b[M", k(0x3F00)}};
  EXPECT_EQ(decodeAll("\x1b[23~", described), std::vector{k(0x5400)});
  EXPECT_EQ(decodeAll("\x1b[15~", described), std::vector<KeyEvent>{});
  EXPECT_EQ(decodeAll("\x1b[M", described), std::vector{k(0x3F00)});
}

TEST(KeyDecoder, LoneEscIsPendingAt49MsAndDeliveredAt50) {
  KeyDecoder d;
  EXPECT_TRUE(decode(d, "\x1b", 100).empty());
  EXPECT_EQ(d.deadlineMs(), 100 + kEscTimeoutMs);
  d.advance(149);
  EXPECT_FALSE(d.hasKey());
  d.advance(150);
  EXPECT_EQ(d.next(), k(0x011B));
  EXPECT_EQ(d.deadlineMs(), std::nullopt);
}

// Typed in a Latin set, a byte is its character, as code page 437 has it
// or not at all; in ASCII nothing beyond it is a key.
TEST(KeyDecoder, ALatinLocalesByteIsItsCharacter) {
  struct Typed {
    Charset input;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  const Typed cases[] = {
      {Charset::latin1, "\xE9\xBD!", {{0x82, 0x00}, {0xAB, 0x00}, k(0x0221)}},
      {Charset::latin9, "\xE9\xBD", {{0x82, 0x00}}},  // 0xBD is the ligature oe there
      {Charset::ascii, "\xE9x", {k(0x2D78)}},
      {Charset::utf8, "\xC3\xA9", {{0x82, 0x00}}},
  };
  for (const Typed& c : cases) {
    KeyDecoder d({}, c.input);
    EXPECT_EQ(decode(d, c.bytes, 0), c.keys) << static_cast<int>(c.input);
  }
}

// ESCDELAY as curses reads it: milliseconds, a whole number; anything else
// keeps the default.
TEST(KeyDecoder, EscDelayIsAWholeNumberOfMilliseconds) {
  const std::pair<const char*, uint64_t> cases[] = {
      {nullptr, kEscTimeoutMs},
      {"", kEscTimeoutMs},
      {"200", 200},
      {"1", 1},
      {"10000", 10000},
      {"10001", kEscTimeoutMs},
      {"0", kEscTimeoutMs},
      {"20x", kEscTimeoutMs},
      {"-5", kEscTimeoutMs},
      {" 20", kEscTimeoutMs},
      {"99999999999999999999", kEscTimeoutMs},
  };
  for (const auto& [value, ms] : cases)
    EXPECT_EQ(escTimeoutFrom(value), ms) << (value ? value : "unset");

  // A cursor key whose bytes come 120 ms apart is the key at 200 ms; a lone
  // Esc comes at 200 ms, not before.
  KeyDecoder slow({}, Charset::utf8, 200);
  EXPECT_TRUE(decode(slow, "\x1b", 100).empty());
  EXPECT_EQ(decode(slow, "[B", 220), std::vector{k(0x5000)});
  EXPECT_TRUE(decode(slow, "\x1b", 1000).empty());
  slow.advance(1199);
  EXPECT_FALSE(slow.hasKey());
  slow.advance(1200);
  EXPECT_EQ(slow.next(), k(0x011B));
}

// With the mouse reported, a wheel notch is three lines: Up or Down three
// times; every other report is dropped, and so are wheel reports where the
// mouse is not asked for.
TEST(KeyDecoder, AWheelNotchIsThreeLines) {
  const std::vector<KeyEvent> up(kWheelLines, k(0x4800)), down(kWheelLines, k(0x5000));
  const std::string x10Down = std::string("\x1b[M") + static_cast<char>(32 + 65) + "!!";
  const std::string x10Click = std::string("\x1b[M") + static_cast<char>(32 + 0) + "!!";
  const Case cases[] = {
      {"SGR wheel down", "\x1b[<65;10;5M", down},
      {"SGR wheel up", "\x1b[<64;1;1M", up},
      {"SGR wheel with Ctrl", "\x1b[<80;1;1M", up},
      {"SGR click and release", "\x1b[<0;3;4M\x1b[<0;3;4m", {}},
      {"SGR motion", "\x1b[<35;3;4M", {}},
      {"first form wheel down", x10Down, down},
      {"first form click, then a key", x10Click + "j", {k(0x246A)}},
      {"a notch between keys", "a\x1b[<64;2;2Mb", {k(0x1E61), up[0], up[1], up[2], k(0x3062)}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.reportWheel(true);
    std::vector<KeyEvent> keys = decode(d, c.bytes, 1000);
    d.advance(1000 + kEscTimeoutMs);
    while (auto key = d.next()) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys) << c.what;
  }
  EXPECT_EQ(decodeAll("\x1b[<65;10;5M"), std::vector<KeyEvent>{});
}

// The markup's key wait drops the keys typed before it, also one whose bytes
// are still in progress; what follows them decodes as usual.
TEST(KeyDecoder, DroppingThePendingKeyDropsWhatItBecomes) {
  struct DropCase {
    const char* what;
    std::string before, after;  // bytes before and after the drop
    std::vector<KeyEvent> keys;
  };
  const std::vector<DropCase> cases = {
      {"a lone Esc", "\x1b", "", {}},
      {"an arrow key cut by the drop", "\x1b[", "Ax", {k(0x2D78)}},
      {"Esc, then Alt and a letter", "\x1b", "x", {}},
      {"Esc twice: the second comes after the drop", "\x1b", "\x1b", {k(0x011B)}},
      {"nothing pending: later keys stay", "", "\x1b", {k(0x011B)}},
      {"a byte that cannot continue starts afresh", "\x1b[", "\x01q", {k(0x1E01), k(0x1071)}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder d;
    EXPECT_TRUE(decode(d, c.before, 100).empty());
    d.dropPending();
    auto keys = decode(d, c.after, 110);
    d.advance(110 + kEscTimeoutMs);
    while (auto key = d.next()) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
  KeyDecoder d;
  EXPECT_TRUE(decode(d, "\x1b", 0).empty());
  EXPECT_TRUE(decode(d, "[", 20).empty());
  EXPECT_TRUE(decode(d, "1;5", 30).empty());
  EXPECT_EQ(decode(d, "D", 49), std::vector{k(0x7300)});

  // Esc then a letter within the timeout is Alt and the letter.
  EXPECT_EQ(decode(d, "\x1b", 100), std::vector<KeyEvent>{});
  EXPECT_EQ(decode(d, "x", 130), std::vector{k(0x2D00)});

  // A byte after the timeout: Esc was a key of its own.
  EXPECT_TRUE(decode(d, "\x1b", 200).empty());
  EXPECT_EQ(decode(d, "x", 250), (std::vector{k(0x011B), k(0x2D78)}));

  // A sequence cut by the timeout is dropped; what follows is read afresh.
  EXPECT_TRUE(decode(d, "\x1b[", 300).empty());
  d.advance(350);
  EXPECT_FALSE(d.hasKey());
  EXPECT_EQ(decode(d, "A", 360), std::vector{k(0x1E41)});
}

}  // namespace
}  // namespace tildeshow

namespace tildeshow {
namespace {

// Whatever bytes come, in whatever pieces: no key is ever empty, and after
// the timeout's silence the decoder reads the next key afresh.
TEST(KeyDecoder, AnyInputLeavesItReadyForTheNextKey) {
  uint32_t seed = 12345;
  auto random = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 16;
  };
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    uint64_t now = 0;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      // Mostly the bytes sequences are made of, sometimes anything.
      const uint8_t pool[] = {0x1B, '[', 'O', '1', ';', '5', '~', 'A', 'P', 0xC3, 0xA9, 0x7F};
      const auto byte =
          static_cast<uint8_t>(random() % 3 == 0 ? random() % 256 : pool[random() % sizeof pool]);
      now += random() % 30;
      d.feed(byte, now);
    }
    now += kEscTimeoutMs;
    d.advance(now);
    while (auto k = d.next()) ASSERT_FALSE(*k == KeyEvent{}) << "round " << round;
    EXPECT_EQ(d.deadlineMs(), std::nullopt) << "round " << round;
    EXPECT_EQ(decode(d, "\x1b[6~", now), std::vector{k(0x5100)}) << "round " << round;
  }
}

}  // namespace
}  // namespace tildeshow
