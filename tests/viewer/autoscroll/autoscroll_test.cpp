// Automatic scrolling on the emulated PC with the simulated clock. The clock
// moves only while the viewer polls, so a run's scroll steps fall on exact
// ticks: a run started at tick 0 at step N moves one line at N, 2N, 3N, ...
// and sees a key typed at tick K at the key check after the step at the first
// multiple of N from K on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"
#include "viewer/viewer.h"

namespace tildeshow::test {
namespace {
using layout::kFirstTextRow;
using layout::kLastTextRow;
using layout::kStatusRow;

// A key that is no command: it stops a run and the main loop drops it.
const KeyEvent kStop = key::ch('x');

constexpr int kRowFieldFirst = 67;  // the four Row digits of the status line

std::string rowField(const Scenario& s) {
  std::string digits;
  for (int c = kRowFieldFirst; c < kRowFieldFirst + 4; ++c)
    digits.push_back(static_cast<char>(s.ch(kStatusRow, c)));
  return digits;
}

std::string rowField(const Frame& f) {
  std::string digits;
  for (int c = kRowFieldFirst; c < kRowFieldFirst + 4; ++c)
    digits.push_back(static_cast<char>(f.cells[kStatusRow * kScreenColumns + c] & 0xFF));
  return digits;
}

struct PaceCase {
  const char* name;
  std::vector<KeyEvent> paceKeys;  // typed ahead with Ctrl+S at tick 0
  uint16_t step;                   // ticks per line that should result
};

void PrintTo(const PaceCase& c, std::ostream* out) {
  *out << c.name;
}

class PaceTable : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceTable, PaceKeysBeforeTheFirstWaitSetTheStep) {
  const PaceCase& c = GetParam();
  constexpr uint32_t kStopTick = 41;
  Scenario s(numberedLines(100));
  s.keys({key::ctrlS}).keys(c.paceKeys).keyAt(kStopTick, kStop).run();

  const uint32_t seenAt = (kStopTick + c.step - 1) / c.step * c.step;
  EXPECT_EQ(s.state().tickMask, static_cast<uint16_t>(0x10000 - c.step));
  EXPECT_EQ(s.tick(), seenAt);
  EXPECT_EQ(s.state().topLine, static_cast<int16_t>(seenAt / c.step));
  EXPECT_EQ(s.state().scrollRequest, 0);
}

const KeyEvent kKeypadIns{'0', 0x52};  // Num Lock on: still Ins by its scan code
const KeyEvent kKeypadDel{'.', 0x53};

std::vector<KeyEvent> repeat(KeyEvent k, int n) {
  return std::vector<KeyEvent>(static_cast<std::size_t>(n), k);
}

std::string paceName(const ::testing::TestParamInfo<PaceCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PaceTable,
    ::testing::Values(
        PaceCase{"none", {}, 8}, PaceCase{"ins1", repeat(key::ins, 1), 4},
        PaceCase{"ins2", repeat(key::ins, 2), 2}, PaceCase{"ins3", repeat(key::ins, 3), 1},
        PaceCase{"ins4", repeat(key::ins, 4), 1}, PaceCase{"del1", repeat(key::del, 1), 16},
        PaceCase{"del2", repeat(key::del, 2), 32}, PaceCase{"del3", repeat(key::del, 3), 64},
        PaceCase{"del4", repeat(key::del, 4), 128}, PaceCase{"del5", repeat(key::del, 5), 256},
        PaceCase{"del6", repeat(key::del, 6), 256}, PaceCase{"delThenIns", {key::del, key::ins}, 8},
        PaceCase{"fastestThenSlowest",
                 [] {
                   auto k = repeat(key::ins, 3);
                   for (int i = 0; i < 9; ++i) k.push_back(key::del);
                   return k;
                 }(),
                 256},
        PaceCase{"keypadIns", repeat(kKeypadIns, 3), 1},
        PaceCase{"keypadDel", repeat(kKeypadDel, 2), 32}),
    paceName);

TEST(AutoScroll, ANewRunStartsAtStepEightWhateverTheLastPace) {
  Scenario s(numberedLines(100));
  // First run at step 1, stopped at tick 10; the second starts at tick 10.
  s.keys({key::ctrlS, key::ins, key::ins, key::ins}).keyAt(10, kStop).keys({key::ctrlS});
  s.keyAt(30, kStop).run();
  EXPECT_EQ(s.tick(), 32u);
  EXPECT_EQ(s.state().topLine, 10 + 3);  // steps at 16, 24 and 32
  EXPECT_EQ(s.state().tickMask, 0xFFF8);
}

TEST(AutoScroll, PaceKeysTypedDuringAWaitAreAllAppliedBeforeTheNextWait) {
  Scenario s(numberedLines(100));
  s.keys({key::ctrlS});
  s.keyAt(10, key::ins).keys({key::ins, key::del, key::ins});  // 8 -> 4 -> 2 -> 4 -> 2
  s.keyAt(25, kStop).run();
  // Not seen during the wait to 16; all four at the check after that step;
  // then steps every 2 ticks.
  EXPECT_EQ(s.tick(), 26u);
  EXPECT_EQ(s.state().topLine, 7);  // 8, 16, 18, 20, 22, 24, 26
  EXPECT_EQ(s.state().tickMask, 0xFFFE);

  // The four reads of the pace keys all happen at tick 16, and the status
  // line keeps the Row the run began with.
  int paceReads = 0;
  for (const Frame& f : s.frames()) {
    if (f.tick != 16) continue;
    ++paceReads;
    EXPECT_EQ(f.state.topLine, 2);
    EXPECT_EQ(rowField(f), "0001");
  }
  EXPECT_EQ(paceReads, 4);
  EXPECT_EQ(rowField(s), "0008");
}

// At midnight the BIOS count starts again from 0: the high word changes, and
// that ends a wait even where the masked low word looks the same.
TEST(AutoScroll, MidnightEndsAWait) {
  constexpr uint32_t kDayTicks = 0x1800B0;
  Scenario s(numberedLines(100));
  s.startTick(kDayTicks - 16);
  s.keys({key::ctrlS}).keys(repeat(key::del, 5));  // step 256
  s.keyAt(kDayTicks + 10, kStop).run();
  // One line at midnight, one at tick 256 of the new day.
  EXPECT_EQ(s.state().topLine, 2);
  EXPECT_EQ(s.tick(), 256u);
}

TEST(AutoScroll, SpaceSpacePausesAndResumesAtTheWait) {
  Scenario s(numberedLines(100));
  s.keys({key::ctrlS}).keyAt(10, key::space).keyAt(40, key::space).keyAt(50, kStop).run();
  // Paused at 16 after two lines; resumed at 40; lines at 48 and 56.
  EXPECT_EQ(s.tick(), 56u);
  EXPECT_EQ(s.state().topLine, 4);
}

TEST(AutoScroll, DelWhilePausedStopsTheRunAndIsDropped) {
  Scenario s(numberedLines(100));
  s.keys({key::ctrlS}).keyAt(10, key::space).keyAt(30, key::del).keyAt(50, key::pgDn).run();
  // Del changed no pace and was no command; PgDn then found the key loop
  // waiting with the view where the pause left it.
  EXPECT_EQ(s.state().tickMask, 0xFFF8);
  EXPECT_EQ(s.state().scrollRequest, 0);
  EXPECT_EQ(s.state().topLine, 2 + 23);
  EXPECT_EQ(s.tick(), 50u);
}

TEST(AutoScroll, TheKeyThatStopsARunIsThenCarriedOut) {
  {
    Scenario s(numberedLines(100));
    s.keys({key::ctrlS}).keyAt(20, key::esc).run();
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(s.state().topLine, 3);  // seen at 24
  }
  {
    Scenario s(numberedLines(100));
    s.keys({key::ctrlS}).keyAt(20, key::pgDn).run();
    EXPECT_FALSE(s.quit());
    EXPECT_EQ(s.state().topLine, 3 + 23);
    EXPECT_EQ(s.tick(), 24u);
  }
  {
    Scenario s(numberedLines(100));
    s.keys({key::ctrlS}).keyAt(20, key::ch('s')).run();
    EXPECT_EQ(s.state().directVideo, 1);
    EXPECT_EQ(s.state().topLine, 3);
  }
}

TEST(AutoScroll, CtrlSDuringAForwardRunStartsANewOneAtStepEight) {
  Scenario s(numberedLines(100));
  s.keys({key::ctrlS, key::ins, key::ins, key::ins}).keyAt(5, key::ctrlS).keyAt(12, kStop).run();
  EXPECT_EQ(s.state().topLine, 5 + 2);  // 1..5 at step 1, then 8 and 16
  EXPECT_EQ(s.tick(), 16u);
  EXPECT_EQ(s.state().tickMask, 0xFFF8);
}

TEST(AutoScroll, AltSAndUStartRunsAndRestrictedKeysStartNone) {
  {
    Scenario s(numberedLines(100));
    s.keys({key::altS}).keyAt(17, kStop).run();
    EXPECT_EQ(s.state().topLine, 3);
    EXPECT_EQ(s.state().scrollDirection, 0);
  }
  {
    Scenario s(numberedLines(100));
    s.keys({key::pgDn, key::ch('U')}).keyAt(17, kStop).run();
    EXPECT_EQ(s.state().topLine, 23 - 3);
    EXPECT_EQ(s.state().scrollDirection, 1);
  }
  {
    std::vector<std::string> lines = numberedLines(100);
    lines[0] = "~/P restricted";
    Scenario s(lines);
    s.keys({key::ctrlS}).until(40).run();
    EXPECT_EQ(s.state().topLine, 0);
  }
}

TEST(AutoScroll, MarkupRunsGoOnUnderRestrictedKeysAndStopOnAnyOtherKey) {
  std::vector<std::string> lines = numberedLines(100);
  lines[0] = "~/P~/S restricted, scrolling";
  Scenario s(lines);
  // Ins still changes the pace; PgDn stops the run and is then refused.
  s.keyAt(3, key::ins).keyAt(22, key::pgDn).run();
  EXPECT_EQ(s.state().topLine, 5);  // 8, then 12, 16, 20, 24 at step 4; PgDn seen at 24
  EXPECT_EQ(s.tick(), 24u);
  EXPECT_EQ(s.state().scrollRequest, 0);
}

TEST(AutoScroll, ForwardRunMeetingBackwardRequestTurnsRoundAndBack) {
  std::vector<std::string> lines = numberedLines(100);
  lines[0] = "~/S forward from the start";
  lines[40] = "~/B and back";
  Scenario s(lines);
  s.keyAt(200, kStop).run();
  // Forward to topLine 18 (line 40 drawn on row 23) at tick 144, then back
  // from step 8 again: 152 ... 200 are seven lines up.
  EXPECT_EQ(s.state().topLine, 18 - 7);
  EXPECT_EQ(s.state().scrollDirection, 1);
  EXPECT_EQ(s.state().scrollRequest, 0);
  EXPECT_EQ(s.tick(), 200u);
  EXPECT_EQ(rowField(s), "0012");
}

TEST(AutoScroll, GoToTopMetDuringARunEndsItAndGoesHome) {
  std::vector<std::string> lines = numberedLines(100);
  lines[30] = "~/Z back to the top";
  Scenario s(lines);
  s.keys({key::ctrlS}).until(200).run();
  ASSERT_FALSE(s.frames().empty());
  const Frame& last = s.frames().back();
  EXPECT_EQ(last.tick, 64u);  // line 30 came in with topLine 8
  EXPECT_EQ(last.state.topLine, 0);
  EXPECT_EQ(last.state.scrollRequest, 0);
  EXPECT_EQ(s.rowText(1), "line 0");
}

TEST(AutoScroll, AForwardRunAtTheEndMakesEmptyStepsUntilAKey) {
  Scenario s(numberedLines(30));  // the last full page starts at line 7
  s.keys({key::end, key::ctrlS}).keyAt(90, kStop).run();
  EXPECT_EQ(s.tick(), 96u);
  EXPECT_EQ(s.state().topLine, 7);
  ASSERT_GE(s.frames().size(), 3u);
  const Frame& beforeRun = s.frames()[1];  // the read of Ctrl+S
  const Frame& afterRun = s.frames()[2];   // the read of the stop key
  for (int r = kFirstTextRow; r <= kLastTextRow; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      ASSERT_EQ(afterRun.cells[r * kScreenColumns + c], beforeRun.cells[r * kScreenColumns + c])
          << "row " << r << " column " << c;
}

TEST(AutoScroll, ABackwardRunFromTheKeyboardAtTheTopEndsAfterOneWait) {
  Scenario s(numberedLines(100));
  s.keyAt(3, key::ch('u')).keyAt(40, kStop).run();
  ASSERT_GE(s.frames().size(), 2u);
  const Frame& next = s.frames()[1];  // the key loop's read after the run
  EXPECT_EQ(next.tick, 8u);
  EXPECT_EQ(next.state.topLine, 0);
  EXPECT_EQ(rowField(next), "0001");
}

TEST(AutoScroll, AMarkupBackwardRunAtTheTopRestartsUntilAKey) {
  std::vector<std::string> lines = numberedLines(100);
  lines[1] = "~/S forward, then";
  lines[2] = "~/B backward: the later request of the page wins";
  Scenario s(lines);
  // Runs end at 8, 16 and 24; the run from 24 takes two Ins and waits to 26
  // only; the restart is back at step 8 (to 32), where the stop key is seen.
  s.keyAt(20, key::ins).keys({key::ins}).keyAt(29, kStop).run();
  EXPECT_EQ(s.tick(), 32u);
  EXPECT_EQ(s.state().scrollRequest, 0);
  EXPECT_EQ(s.state().topLine, 0);
  EXPECT_EQ(s.state().scrollDirection, 1);
  EXPECT_EQ(rowField(s), "0001");
}

// What a run showed, each screen with the tick it came at, and how often the
// host slept: sleeping ahead (to the tick a step's wait ends at, or to the
// next key while paused) or a tick at a time.
struct Shown {
  uint32_t tick;
  Cells cells;
  bool operator==(const Shown&) const = default;
};
struct Watched {
  std::vector<Shown> shown;
  int sleeps = 0;
};
Watched watch(Scenario& s, bool sleepsAhead) {
  Watched w;
  s.host().sleepsAhead = sleepsAhead;
  s.host().onWait = [&w, &s](const PcMachine& m) {
    const Cells now = cellsOf(m);
    if (w.shown.empty() || w.shown.back().cells != now) w.shown.push_back({s.tick(), now});
  };
  s.run();
  w.sleeps = s.host().calls.idles;
  return w;
}

// The viewer tells the machine the tick its wait ends at, so the host sleeps
// once a step rather than once a tick. The screens and the ticks they show at
// are those of a host that wakes at every tick.
TEST(AutoScroll, TheHostSleepsOncePerStepAndTheScreensStayTheSame) {
  constexpr int kSteps = 20;
  for (const auto& [paceKeys, step] :
       std::vector<std::pair<int, uint32_t>>{{-3, 1}, {0, 8}, {5, 256}}) {
    auto run = [&, paceKeys = paceKeys, step = step](bool sleepsAhead) {
      Scenario s(numberedLines(200));
      s.keys({key::ctrlS});
      s.keys(repeat(paceKeys < 0 ? key::ins : key::del, paceKeys < 0 ? -paceKeys : paceKeys));
      // A stop key just after the last step: seen at the step after it.
      s.keyAt(kSteps * step + 1, kStop);
      const Watched w = watch(s, sleepsAhead);
      EXPECT_EQ(s.state().topLine, kSteps + 1) << "step " << step;
      return w;
    };
    const Watched sleeping = run(true);
    const Watched tickByTick = run(false);
    EXPECT_TRUE(sleeping.shown == tickByTick.shown) << "step " << step;
    EXPECT_GE(sleeping.shown.size(), static_cast<size_t>(kSteps)) << "step " << step;
    // One sleep a step, and one more for the stop key that arrives mid-step.
    EXPECT_LE(sleeping.sleeps, kSteps + 2) << "step " << step;
    EXPECT_GE(tickByTick.sleeps, static_cast<int>((kSteps + 1) * step)) << "step " << step;
  }
}

// Paused, only a key can change anything: the host sleeps until one comes.
TEST(AutoScroll, APausedRunSleepsUntilAKey) {
  auto run = [](bool sleepsAhead) {
    Scenario s(numberedLines(100));
    s.keys({key::ctrlS}).keyAt(10, key::space).keyAt(2000, key::space).keyAt(2010, kStop);
    const Watched w = watch(s, sleepsAhead);
    EXPECT_EQ(s.state().topLine, 4);  // 8 and 16; paused; 2008 and 2016
    return w;
  };
  const Watched sleeping = run(true);
  const Watched tickByTick = run(false);
  EXPECT_TRUE(sleeping.shown == tickByTick.shown);
  EXPECT_LE(sleeping.sleeps, 8);
  EXPECT_GE(tickByTick.sleeps, 1980);
}

}  // namespace
}  // namespace tildeshow::test
