// The harness itself, where a fault in it would make other tests lie: keys
// arrive at their ticks, the clock stops where the script ends, key codes
// follow the PC keyboard.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/invariants.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

TEST(ScenarioHarness, KeysArriveAtTheirTicksAndFramesRecordEachRead) {
  Scenario s({"first line", "second line"});
  s.startTick(100).keyAt(140, key::ch('x')).keyAt(190, key::esc).run();

  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.exitCode(), uint8_t{0});
  // One frame per key read: at start, after the ignored "x".
  ASSERT_EQ(s.frames().size(), 2u);
  EXPECT_EQ(s.frames()[0].tick, 100u);
  EXPECT_EQ(s.frames()[1].tick, 140u);
  EXPECT_EQ(s.tick(), 190u);
  // The frame holds the screen as it stood at the read.
  EXPECT_EQ(s.frames()[0].cells[1 * kScreenColumns + 0] & 0xFF, 'f');
  EXPECT_EQ(s.frames()[0].cursor, (CursorPosition{24, 79}));
  EXPECT_EQ(s.rowText(1), "first line");
}

TEST(ScenarioHarness, AnEmptyScriptEndsAtItsLastTick) {
  Scenario s({"only line"});
  s.until(500).run();
  EXPECT_FALSE(s.quit());
  EXPECT_FALSE(s.watchdogExpired());
  EXPECT_EQ(s.tick(), 500u);
  ASSERT_EQ(s.frames().size(), 1u);
  EXPECT_EQ(s.rowText(1), "only line");
}

TEST(ScenarioHarness, APollingRunEndsWhenTheClockPassesTheScript) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
  Scenario s(lines);
  s.keys({key::ctrlS}).until(100).run();  // an automatic scroll polls the clock
  EXPECT_FALSE(s.quit());
  EXPECT_FALSE(s.watchdogExpired());
  EXPECT_EQ(s.tick(), 101u);
  EXPECT_GT(s.state().topLine, 0);
}

TEST(ScenarioHarness, AWatchdogExpiryFailsTheTest) {
  Scenario s({"a line"});
  s.watchdog(50);  // fewer calls than drawing the first page takes
  EXPECT_NONFATAL_FAILURE(s.run(), "without asking for a key");
  EXPECT_TRUE(s.watchdogExpired());
  EXPECT_FALSE(s.quit());
  EXPECT_TRUE(s.frames().empty());
}

// Every scenario fails on a handle the viewer was never given: DOS would
// take a refused open's error code (2) for standard error, say.
TEST(ScenarioHarness, AHandleNoCreateOrOpenGaveIsNamed) {
  using C = DosHandleCall;
  struct Case {
    std::vector<DosHandleCall> calls;
    std::string named;
  };
  const Case cases[] = {
      {{{C::create, 5}, {C::write, 5, 9}, {C::close, 5}}, ""},
      {{{C::create, {}}, {C::open, 5}, {C::write, 5, 9}, {C::close, 5}}, ""},
      {{{C::create, {}}, {C::open, {}}, {C::write, 2, 120}, {C::close, 2}},
       "a write of 120 bytes to handle 2, standard error, which no create or open gave"},
      {{{C::close, 4}}, "a close of handle 4, PRN, which no create or open gave"},
      {{{C::create, 5}, {C::close, 5}, {C::write, 5, 1}},
       "a write of 1 bytes to handle 5, which no create or open gave"},
      {{{C::open, 6}, {C::close, 7}}, "a close of handle 7, which no create or open gave"},
  };
  for (const Case& c : cases) EXPECT_EQ(unaskedHandleCall(c.calls), c.named);
}

TEST(ScenarioHarness, PrintableCharactersCarryTheirKeysScanCodes) {
  const std::pair<char, uint8_t> cases[] = {
      {'a', 0x1E}, {'A', 0x1E}, {'q', 0x10}, {'z', 0x2C}, {'M', 0x32}, {'1', 0x02}, {'!', 0x02},
      {'@', 0x03}, {'0', 0x0B}, {')', 0x0B}, {'-', 0x0C}, {'+', 0x0D}, {'{', 0x1A}, {':', 0x27},
      {'"', 0x28}, {'~', 0x29}, {'|', 0x2B}, {'<', 0x33}, {'.', 0x34}, {'?', 0x35}, {' ', 0x39},
  };
  for (const auto& [c, scan] : cases) {
    EXPECT_EQ(key::ch(c), (KeyEvent{static_cast<uint8_t>(c), scan})) << "character " << c;
  }
  EXPECT_EQ(key::f(1), (KeyEvent{0, 0x3B}));
  EXPECT_EQ(key::f(10), (KeyEvent{0, 0x44}));
  EXPECT_EQ(key::shiftF(1), (KeyEvent{0, 0x54}));
  EXPECT_EQ(key::shiftF(10), (KeyEvent{0, 0x5D}));
}

}  // namespace
}  // namespace tildeshow::test
