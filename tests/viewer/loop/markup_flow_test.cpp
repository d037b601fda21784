// What the main loop does with markup: the requests left for after the page,
// hidden text across keys, the key wait, and markup that would redraw forever.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "loop_helpers.h"

namespace tildeshow::test {
namespace {

TEST(PostDrawChecks, QuitWinsOverALabelRequest) {
  for (bool quitFirst : {false, true}) {
    SCOPED_TRACE(quitFirst ? "quit, then label" : "label, then quit");
    std::vector<std::string> lines = numberedLines(60);
    // The rest of the quit request's line is still drawn, so a label after it
    // on that line is requested all the same.
    lines[2] = quitFirst ? "two" : "~/1two";
    lines[3] = quitFirst ? "~/Q~/1three" : "~/Qthree";
    lines[40] = "~#1 label";
    Scenario s(lines);
    s.keys({key::pgDn}).run();
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_TRUE(s.frames().empty()) << "no key is read";
    EXPECT_EQ(s.state().pendingLabel, '1');
    EXPECT_EQ(s.state().topLine, 0);
    EXPECT_EQ(s.rowText(4), "three");
    EXPECT_EQ(s.rowText(5), "") << "no line after the quit request is drawn";
    EXPECT_EQ(s.rowText(24), "");
    EXPECT_EQ(s.attr(24, 0), 0x17);
  }
}

TEST(PostDrawChecks, ALabelRequestDropsAnAutoScrollRequest) {
  for (const char* scroll : {"~/S", "~/B"}) {
    for (bool labelFirst : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << scroll << (labelFirst ? " after" : " before") << " the label");
      std::vector<std::string> lines = numberedLines(80);
      lines[2] = labelFirst ? "~/5" : scroll;
      lines[3] = labelFirst ? scroll : "~/5";
      lines[40] = "~#5 five";
      Scenario s(lines);
      s.run();
      ASSERT_FALSE(s.frames().empty()) << "the key loop is reached";
      const Frame& f = s.frames().front();
      EXPECT_EQ(f.state.topLine, 40);
      EXPECT_EQ(f.state.scrollRequest, 0);
      EXPECT_EQ(f.state.pendingLabel, 0);
      EXPECT_EQ(frameRowText(f, 1), " five");
      EXPECT_EQ(frameRowText(f, 2), "line 41");
    }
  }
}

TEST(PostDrawChecks, GoToTopRequestIsClearedAndGoesHome) {
  std::vector<std::string> lines = numberedLines(60);
  lines[0] = "~1Eline 0";
  lines[30] = "~/Zthirty";
  Scenario s(lines);
  s.keys({key::pgDn}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].state.topLine, 0);
  EXPECT_EQ(f[1].state.scrollRequest, 0);
  EXPECT_EQ(frameAttr(f[1], 1, 79), 0x1E) << "home applies the opening colour";
}

TEST(HiddenText, UpScrollsInAHiddenLineAndOtherKeysShowTheTextAgain) {
  std::vector<std::string> lines = numberedLines(40);
  lines[25] = "~/Ohidden 25";
  Scenario s(lines);
  s.keys({key::pgDn, key::up, key::left}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 4u);
  // PgDn: lines 17 to 24 show, from line 25 on the text stays hidden.
  EXPECT_EQ(f[1].state.topLine, 17);
  EXPECT_EQ(frameRowText(f[1], 8), "line 24");
  EXPECT_EQ(frameRowText(f[1], 9), "");
  EXPECT_EQ(frameRowText(f[1], 23), "");
  EXPECT_EQ(f[1].state.textHidden, 0xFF);
  // Up keeps the text hidden: the line it brings in stays blank.
  EXPECT_EQ(f[2].state.topLine, 16);
  EXPECT_EQ(frameRowText(f[2], 1), "");
  EXPECT_EQ(frameRowText(f[2], 2), "line 17");
  // Any other key shows the text again, up to the hide command.
  EXPECT_EQ(frameRowText(f[3], 1), "line 16");
  EXPECT_EQ(frameRowText(f[3], 9), "line 24");
  EXPECT_EQ(frameRowText(f[3], 10), "");
}

TEST(WaitCommand, EscQuitsWithTheRestOfThePageUndrawn) {
  std::vector<std::string> lines = numberedLines(10);
  lines[1] = "before~/Wafter";
  Scenario s(lines);
  s.keyAt(5, key::esc).run();
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(s.rowText(2), "before");
  EXPECT_EQ(s.rowText(3), "");
  EXPECT_EQ(s.rowText(24), "");
  EXPECT_EQ(s.cursor(), (CursorPosition{23, 0}));
}

TEST(WaitCommand, AnotherKeyLetsThePageGoOnAndIsNoCommand) {
  std::vector<std::string> lines = numberedLines(10);
  lines[1] = "~/Obefore~/W~/Nafter";
  Scenario s(lines);
  s.keyAt(5, key::ch('s')).run();
  ASSERT_EQ(s.frames().size(), 2u);
  // While the drawing waits, the BIOS cursor stands where drawing stands.
  EXPECT_EQ(s.frames()[0].cursor, (CursorPosition{2, 6}));
  EXPECT_FALSE(s.quit());
  EXPECT_EQ(s.rowText(2), "      after");
  EXPECT_EQ(s.rowText(3), "line 2");
  EXPECT_EQ(cellsAt(s, 24, 63, 8), "Row=0001");
  EXPECT_EQ(s.state().directVideo, 0) << "the key at the wait does not toggle";
  EXPECT_EQ(s.state().textHidden, 0);
}

TEST(WaitCommand, KeysTypedAheadAreDropped) {
  std::vector<std::string> lines = numberedLines(10);
  lines[1] = "before~/Wafter";
  Scenario s(lines);
  s.keys({key::esc, key::pgDn, key::esc}).keyAt(5, key::ch('x')).keyAt(10, key::esc).run();
  EXPECT_TRUE(s.quit());
  ASSERT_FALSE(s.frames().empty());
  const Frame& beforeQuit = s.frames().back();
  EXPECT_EQ(frameRowText(beforeQuit, 2), "beforeafter");
  EXPECT_EQ(frameRowText(beforeQuit, 3), "line 2");
  EXPECT_EQ(beforeQuit.state.topLine, 0);
}

// Markup whose redraw meets it again with nothing changed acts once; the page
// then completes, a key is read, and Esc quits.
TEST(MarkupCycles, EveryCycleReachesTheKeyLoop) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<KeyEvent> keys;  // before the Esc
    int16_t topLine;             // when the key loop reads the Esc
    std::size_t programs = 0;
  };
  auto doc = [](int n, std::vector<std::pair<int, std::string>> changes) {
    std::vector<std::string> lines = numberedLines(n);
    for (auto& [line, text] : changes) lines[static_cast<std::size_t>(line)] = text;
    return lines;
  };
  std::vector<std::pair<int, std::string>> ring;
  for (int i = 0; i < 10; ++i)
    ring.push_back({30 * i, "~#" + std::to_string(i) + "~/" + std::to_string((i + 1) % 10)});
  const std::vector<Case> cases = {
      {"top on the first page", doc(60, {{2, "a~/Tb"}}), {}, 0},
      {"go-to-top request on the first page", doc(60, {{2, "a~/Zb"}}), {}, 0},
      {"run without a command on the first page", doc(60, {{2, "a~/Xb"}}), {}, 0},
      // The run waits for a key after the command: x is that key.
      {"run a command on the first page", doc(60, {{2, "a~/X{echo}b"}}), {key::ch('x')}, 0, 1},
      {"labels jumping to each other", doc(60, {{0, "~#2~/1"}, {40, "~#1~/2"}}), {}, 0},
      // The request made before the stop survives it and acts after the next whole page.
      {"label request, then top, on one line", doc(60, {{2, "~/5~/T"}, {40, "~#5"}}), {}, 40},
      {"scroll up at line 0", doc(60, {{3, "~/U"}}), {}, 0},
      {"scroll down at the end", doc(30, {{29, "~/D"}}), {key::end}, 7},
      {"scroll down walks until its line leaves the top", doc(60, {{5, "~/D"}}), {}, 6},
      {"scroll up walks until its line leaves the bottom", doc(60, {{40, "~/U"}}), {key::pgDn}, 17},
      {"scroll down in the line a scroll brings in", doc(60, {{2, "~/D"}, {23, "~/D"}}), {}, 24},
      {"search that finds its own line", doc(60, {{0, "~/{zzz}"}}), {}, 0},
      {"search that finds a later line", doc(60, {{0, "~/{target}"}, {40, "a target"}}), {}, 40},
      {"empty search moves one line", doc(60, {{0, "~/{}"}}), {}, 1},
      // Ten labels in a ring are more than the guard remembers: the limit ends it.
      {"a ring of ten labels", doc(300, ring), {}, 30 * (MarkupCycleGuard::kLimit % 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.lines);
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(key::esc);
    s.keys(keys).run();
    EXPECT_FALSE(s.watchdogExpired());
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    ASSERT_FALSE(s.frames().empty());
    const Frame& f = s.frames().back();
    EXPECT_EQ(f.state.topLine, c.topLine);
    // The page was completed: the status line carries the view's Row.
    const std::string row = std::to_string(10000 + c.topLine + 1).substr(1);
    std::string shown;
    for (int col = 67; col <= 70; ++col) shown.push_back(static_cast<char>(frameChar(f, 24, col)));
    EXPECT_EQ(shown, row);
    EXPECT_EQ(f.state.quitRequested, 0);
    EXPECT_EQ(s.programsRun().size(), c.programs);
  }
}

// Shows that loop on purpose: each pass reads a key at which the user can
// leave (a "~/W", where Esc quits, or an auto-scroll run, which any key
// stops), so the markup acts on every pass, however long the show runs.
std::vector<std::string> slideShow(int slides) {
  std::vector<std::string> lines = numberedLines(30 * slides);
  for (int i = 0; i < slides; ++i)
    lines[static_cast<std::size_t>(30 * i)] = "~#" + std::to_string(i) + "Slide " +
                                              std::to_string(i) + ": press a key~/W~/" +
                                              std::to_string((i + 1) % slides);
  return lines;
}

// One key a tick, each typed after the wait it answers has begun (keys typed
// before a wait are dropped), then Esc.
void pressKeys(Scenario& s, std::size_t count, KeyEvent k) {
  uint32_t tick = 0;
  for (std::size_t i = 0; i < count; ++i) s.keyAt(++tick, k);
  s.keyAt(++tick, key::esc);
}

// Each key read is the wait of the slide on screen; the slides come in turn.
void expectSlidesInTurn(const Scenario& s, int slides, std::size_t keys) {
  ASSERT_EQ(s.frames().size(), keys + 1) << "every key is read at a slide's wait, the Esc last";
  std::size_t outOfTurn = 0;
  for (std::size_t i = 0; i < s.frames().size(); ++i) {
    const std::string expected =
        "Slide " + std::to_string(i % static_cast<std::size_t>(slides)) + ": press a key";
    if (frameRowText(s.frames()[i], 1) != expected && outOfTurn++ < 3)
      ADD_FAILURE() << "key read " << i << " shows \"" << frameRowText(s.frames()[i], 1)
                    << "\", not \"" << expected << "\"";
  }
  EXPECT_EQ(outOfTurn, 0u);
  EXPECT_TRUE(s.quit()) << "Esc at a slide's wait quits";
  EXPECT_EQ(s.rowText(2), "") << "the rest of the slide is left undrawn";
}

TEST(LoopingShows, ThreeSlidesGoRoundTenTimes) {
  Scenario s(slideShow(3));
  pressKeys(s, 30, key::ch('x'));
  s.run();
  expectSlidesInTurn(s, 3, 30);
}

TEST(LoopingShows, ARingOfTenSlidesGoesOnPastTheTransitionLimit) {
  Scenario s(slideShow(10));
  const std::size_t keys = MarkupCycleGuard::kLimit + 76;
  pressKeys(s, keys, key::space);
  s.run();
  expectSlidesInTurn(s, 10, keys);
}

// Forty lines, a forward run from line 1 and a return to the top at line 31:
// each pass makes 9 steps of 8 ticks, brings line 31 in on the 9th and starts
// again from the top, with no key at all.
TEST(LoopingShows, AKioskRunReturnsHomeOnEveryPass) {
  constexpr uint32_t kPass = 9 * 8;
  for (const char* home : {"~/T", "~/Z"}) {
    SCOPED_TRACE(home);
    std::vector<std::string> lines = numberedLines(40);
    lines[1] = "~/Sline 1";
    lines[31] = std::string(home) + "line 31";
    std::optional<int16_t> firstPass;
    for (uint32_t pass = 1; pass <= 6; ++pass) {
      SCOPED_TRACE(testing::Message() << "Esc after " << pass << " passes");
      Scenario s(lines);
      // Half way through the pass: a key stops the run and the key loop quits.
      s.keyAt(pass * kPass + kPass / 2, key::esc).run();
      EXPECT_TRUE(s.quit());
      ASSERT_EQ(s.frames().size(), 1u) << "no key is read before the Esc";
      const int16_t topLine = s.frames()[0].state.topLine;
      // A run that no longer went home would stand at the end, line 17.
      EXPECT_GT(topLine, 0);
      EXPECT_LT(topLine, 9);
      if (!firstPass) firstPass = topLine;
      EXPECT_EQ(topLine, *firstPass) << "every pass is the same";
    }
  }
}

}  // namespace
}  // namespace tildeshow::test
