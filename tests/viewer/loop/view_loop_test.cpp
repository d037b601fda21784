// Start-up, the key loop, readCommand and quitting, on the emulated PC.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "image/image_layout.h"
#include "loop_helpers.h"

namespace tildeshow::test {
namespace {
using layout::kBarAttribute;

constexpr uint8_t kStartAttribute = layout::kInitialTextAttribute;

TEST(StartUp, FirstScreenShowsTitleTextAndStatus) {
  // 21 characters leave 59 free cells: the odd one goes after the title.
  const std::string title = "Odd-length title here";
  Scenario s(numberedLines(40), title);
  s.run();
  ASSERT_FALSE(s.quit());

  const std::size_t left = (kScreenColumns - title.size()) / 2;
  EXPECT_EQ(s.row(0), std::string(left, ' ') + title +
                          std::string(kScreenColumns - left - title.size(), ' '));
  EXPECT_EQ(s.ch(0, static_cast<int>(left) - 1), 0) << "the title is centred with NULs";
  for (int c = 0; c < kScreenColumns; ++c) {
    EXPECT_EQ(s.attr(0, c), kBarAttribute) << "title column " << c;
    EXPECT_EQ(s.attr(24, c), kBarAttribute) << "status column " << c;
  }
  for (int r = 1; r <= 23; ++r) {
    EXPECT_EQ(s.rowText(r), "line " + std::to_string(r - 1));
    for (int c = 0; c < kScreenColumns; ++c)
      ASSERT_EQ(s.attr(r, c), kStartAttribute) << r << "," << c;
  }
  EXPECT_EQ(cellsAt(s, 24, 0, 36), "Esc=Quit,T=Write,F=Find,C=Cont,Keys=");
  EXPECT_EQ(cellsAt(s, 24, 63, 16), "Row=0001,Col=001");
  EXPECT_EQ(s.state().topLine, 0);
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 79}));
  EXPECT_TRUE(screenIs(s.cells(), R"(
                             Odd-length title here
line 0
line 1
line 2
line 3
line 4
line 5
line 6
line 7
line 8
line 9
line 10
line 11
line 12
line 13
line 14
line 15
line 16
line 17
line 18
line 19
line 20
line 21
line 22
Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001
)"));
}

TEST(StartUp, ShortDocumentLeavesTheRestOfTheWindowBlank) {
  Scenario s(numberedLines(10));
  s.run();
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(s.rowText(r), "line " + std::to_string(r - 1));
  for (int r = 11; r <= 23; ++r) {
    EXPECT_EQ(s.rowText(r), "") << "row " << r;
    for (int c = 0; c < kScreenColumns; ++c)
      ASSERT_EQ(s.attr(r, c), kStartAttribute) << r << "," << c;
  }
  EXPECT_EQ(cellsAt(s, 24, 63, 8), "Row=0001");
}

TEST(StartUp, RefusesModesOtherThanTwoThreeAndSeven) {
  for (uint8_t mode : {0x00, 0x01, 0x04, 0x12}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    Scenario s(numberedLines(5), "Never shown");
    s.mode(mode).keys({key::pgDn}).run();
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(s.machine().beeps(), 1);
    EXPECT_EQ(s.machine().keyReads(), 0u);
    EXPECT_TRUE(s.frames().empty());
    // The message through DOS is all there is on the screen.
    EXPECT_EQ(s.rowText(0), "Wrong video mode, cannot display text");
    for (int r = 1; r < kScreenRows; ++r) EXPECT_EQ(s.rowText(r), "") << "row " << r;
    EXPECT_EQ(s.machine().videoMode(), mode);
  }
}

TEST(StartUp, ModeChoosesVideoSegmentAndStatusPort) {
  struct Case {
    uint8_t mode;
    uint16_t segment;
    uint16_t port;
  };
  for (const Case& c :
       {Case{2, 0xB800, 0x03DA}, Case{3, 0xB800, 0x03DA}, Case{7, 0xB000, 0x03BA}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    Scenario s(numberedLines(30), "Segments");
    // "s" then Left: the whole page drawn again straight into video memory.
    s.mode(c.mode).keys({key::ch('s'), key::left}).run();
    EXPECT_EQ(s.state().videoSegment, c.segment);
    EXPECT_EQ(s.state().statusPort, c.port);
    EXPECT_EQ(s.state().directVideo, 1);
    EXPECT_EQ(s.machine().strayVideoStores(), 0u);
    EXPECT_NE(s.row(0).find("Segments"), std::string::npos);
    EXPECT_EQ(s.rowText(23), "line 22");
    EXPECT_EQ(cellsAt(s, 24, 63, 8), "Row=0001");
  }
}

// A program before may leave another page shown. The viewer shows page 0,
// where every call of its draws, before drawing: DOS's output (the write
// prompt) and the BIOS scrolls land there too, and the quit leaves page 0
// shown with the end state on it.
TEST(StartUp, ShowsPageZeroWhenAnotherIsShown) {
  for (const uint8_t page : {1, 3, 7}) {
    SCOPED_TRACE(testing::Message() << "page " << int(page));
    Scenario s(numberedLines(60), "Paged");
    s.page(page).keys({key::down, key::ch('t'), key::esc, key::ch('s'), key::pgDn, key::esc}).run();
    ASSERT_TRUE(s.quit());
    const auto& f = s.frames();
    ASSERT_EQ(f.size(), 6u);
    for (const Frame& frame : f) EXPECT_EQ(frame.activePage, 0);
    EXPECT_EQ(frameRowText(f[0], 1), "line 0");
    EXPECT_EQ(frameRowText(f[1], 23), "line 23") << "the scroll of Down";
    EXPECT_EQ(frameRowText(f[2], 2), "  If you want to write to a file enter the file name.");
    EXPECT_EQ(frameRowText(f[5], 1), "line 24") << "stored straight into page 0";
    EXPECT_EQ(s.machine().strayVideoStores(), 0u);
    EXPECT_EQ(s.machine().activePage(), 0);
    EXPECT_NE(s.row(0).find("Paged"), std::string::npos);
    EXPECT_EQ(s.rowText(24), "");
    EXPECT_EQ(s.attr(24, 0), 0x17);
    EXPECT_EQ(s.cursor(), (CursorPosition{23, 0}));
  }
}

TEST(Quitting, EscLeavesBlankStatusRowAndCursorOnRow23InBothModes) {
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct video" : "BIOS");
    Scenario s(numberedLines(30));
    std::vector<KeyEvent> keys;
    if (direct) keys = {key::ch('S'), key::pgDn};  // redraw once in direct mode
    keys.push_back(key::esc);
    s.keys(keys).run();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    for (int c = 0; c < kScreenColumns; ++c) {
      EXPECT_EQ(s.ch(24, c), ' ') << c;
      EXPECT_EQ(s.attr(24, c), 0x17) << c;
    }
    EXPECT_EQ(s.cursor(), (CursorPosition{23, 0}));
    // Title bar and window keep what they last showed.
    ASSERT_FALSE(s.frames().empty());
    const Frame& beforeEsc = s.frames().back();
    for (int r = 0; r <= 23; ++r) EXPECT_EQ(s.rowText(r), frameRowText(beforeEsc, r)) << r;
    EXPECT_EQ(s.rowText(1), direct ? "line 7" : "line 0");
    if (!direct) {
      EXPECT_TRUE(screenIs(s.cells(), R"(
                                 Test document
line 0
line 1
line 2
line 3
line 4
line 5
line 6
line 7
line 8
line 9
line 10
line 11
line 12
line 13
line 14
line 15
line 16
line 17
line 18
line 19
line 20
line 21
line 22

)"));
    }
  }
}

TEST(ReadCommand, DirectVideoToggleChangesNothingButTheCursorAfterTheNextRedraw) {
  Scenario s(numberedLines(30));
  // Left at column 0 redraws the same page.
  s.keys({key::ch('s'), key::left, key::ch('S'), key::left}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 5u);
  // The toggles draw nothing.
  EXPECT_EQ(f[1].changeCount, f[0].changeCount);
  EXPECT_EQ(f[3].changeCount, f[2].changeCount);
  EXPECT_EQ(f[1].state.directVideo, 1);
  EXPECT_EQ(f[3].state.directVideo, 0);
  // Both output paths give the same cells; only the cursor's resting place differs.
  for (std::size_t i = 1; i < f.size(); ++i) EXPECT_TRUE(sameRows(f[0], f[i], 0, 24)) << i;
  EXPECT_GT(f[2].changeCount, f[1].changeCount);
  EXPECT_EQ(f[0].cursor, (CursorPosition{24, 79}));
  EXPECT_EQ(f[1].cursor, (CursorPosition{24, 79}));
  EXPECT_EQ(f[2].cursor, (CursorPosition{23, 0}));
  EXPECT_EQ(f[4].cursor, (CursorPosition{24, 79}));
}

TEST(ReadCommand, KeysWithoutACommandCauseNoDrawing) {
  Scenario s(numberedLines(60));
  s.keys({key::tab, key::enter, key::ins, key::del, key::space, key::backspace, key::ch('a'),
          key::ch('z'), key::ch('1'), key::shiftF(1), key::shiftF(10)})
      .run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 12u);
  for (const Frame& frame : f) {
    EXPECT_EQ(frame.changeCount, f[0].changeCount);
    EXPECT_EQ(frame.state.topLine, 0);
    EXPECT_EQ(frame.state.columnOffset, 0);
  }
}

TEST(ReadCommand, FunctionKeysNameLabelsOneToNineAndZero) {
  std::vector<std::string> lines = numberedLines(80);
  lines[30] = "~#0 zero";
  lines[50] = "~#1 one";
  lines[70] = "~#9 nine";
  Scenario s(lines);
  s.keys({key::f(10), key::home, key::f(1), key::f(9), key::shiftF(9)}).run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1].state.topLine, 30);
  EXPECT_EQ(frameRowText(f[1], 1), " zero");
  EXPECT_EQ(f[2].state.topLine, 0);
  EXPECT_EQ(f[3].state.topLine, 50);
  EXPECT_EQ(f[4].state.topLine, 70);
  EXPECT_EQ(f[5].changeCount, f[4].changeCount) << "Shift+F9 is no command";
}

// A stored KeyTable can move or drop keys, but none can take the way out:
// when no key reaches command 5, Esc quits, and the rest works as stored.
std::vector<uint8_t> withKeyTable(std::vector<uint8_t> image,
                                  const std::array<uint8_t, layout::kKeyTableEntries>& table) {
  std::copy(table.begin(), table.end(),
            image.begin() + (layout::kKeyTable.address - layout::kFileToAddress));
  return image;
}

TEST(ReadCommand, EscQuitsWhenNoKeyReachesCommandFive) {
  const KeyEvent ctrlC = eventOfCtrlLetter('c');
  std::array<uint8_t, layout::kKeyTableEntries> standard;
  std::copy(std::begin(layout::kInitialKeyTable), std::end(layout::kInitialKeyTable),
            standard.begin());
  std::array<uint8_t, layout::kKeyTableEntries> shadowed = standard;
  shadowed[4] = shadowed[0];  // Left's scan code: the search finds Left first
  struct Case {
    const char* name;
    std::array<uint8_t, layout::kKeyTableEntries> table;
    const char* firstLine;
    std::vector<KeyEvent> keys;  // before the Esc
    int16_t topLine;             // when the Esc is read
  };
  // Scan codes no key gives in every front end: none, the keypad's minus
  // (the terminal has no such key), F11 (not through function 00h), one
  // beyond every key.
  std::vector<std::array<uint8_t, layout::kKeyTableEntries>> ungiven;
  for (const uint8_t code : {0x00, 0x4A, 0x85, 0xFF}) {
    ungiven.push_back(standard);
    ungiven.back()[4] = code;
  }
  const std::vector<Case> cases = {
      {"a table of zeros", {}, "line 0", {ctrlC, key::ch('q'), key::pgDn}, 0},
      {"quit on scan code 0", ungiven[0], "line 0", {key::pgDn}, 23},
      {"quit on the keypad's minus", ungiven[1], "line 0", {key::pgDn}, 23},
      {"quit on F11", ungiven[2], "line 0", {key::pgDn}, 23},
      {"quit on 0xFF", ungiven[3], "line 0", {ctrlC, eventOfCtrlCharacter('\\'), key::pgDn}, 23},
      {"keys restricted, a table of zeros", {}, "~/Pline 0", {key::f(1)}, 40},
      {"the entry shadowed by Left's", shadowed, "line 0", {key::pgDn, key::left}, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = numberedLines(60);
    lines[0] = c.firstLine;
    lines[40] = "~#1 label";
    Scenario s(withKeyTable(imageOf(lines), c.table));
    s.keys(c.keys).keys({key::esc}).run();
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    ASSERT_EQ(s.frames().size(), c.keys.size() + 1);
    EXPECT_EQ(s.frames().back().state.topLine, c.topLine);
    EXPECT_EQ(s.rowText(24), "") << "the quit blanks the status row";
  }
}

// Alt+9 (0x80) and Ctrl+F2 (0x5F) are keys every front end gives: stored
// as the quit key, they quit, and Esc is no command.
TEST(ReadCommand, AQuitKeyThatAKeyGivesKeepsEscOutOfIt) {
  for (const KeyEvent quitKey : {KeyEvent{0x00, 0x80}, KeyEvent{0x00, 0x5F}}) {
    SCOPED_TRACE(testing::Message() << "scan code " << int(quitKey.scanCode));
    std::array<uint8_t, layout::kKeyTableEntries> table;
    std::copy(std::begin(layout::kInitialKeyTable), std::end(layout::kInitialKeyTable),
              table.begin());
    table[4] = quitKey.scanCode;
    Scenario s(withKeyTable(imageOf(numberedLines(60)), table));
    s.keys({key::esc, key::pgDn, quitKey}).run();
    EXPECT_TRUE(s.quit());
    ASSERT_EQ(s.frames().size(), 3u);
    EXPECT_EQ(s.frames()[1].changeCount, s.frames()[0].changeCount) << "Esc did nothing";
    EXPECT_EQ(s.frames()[2].state.topLine, 23);
  }
}

TEST(ReadCommand, EscFollowsTheTableWhileAnotherKeyQuits) {
  std::array<uint8_t, layout::kKeyTableEntries> swapped;
  std::copy(std::begin(layout::kInitialKeyTable), std::end(layout::kInitialKeyTable),
            swapped.begin());
  std::swap(swapped[2], swapped[4]);  // Esc goes home, Home quits
  Scenario s(withKeyTable(imageOf(numberedLines(60)), swapped));
  s.keys({key::pgDn, key::esc, key::home}).run();
  EXPECT_TRUE(s.quit());
  ASSERT_EQ(s.frames().size(), 3u);
  EXPECT_EQ(s.frames()[1].state.topLine, 23);
  EXPECT_EQ(s.frames()[2].state.topLine, 0) << "Esc went home";
}

TEST(KeyLoop, RestrictedKeysLeaveOnlyFunctionKeysAndEsc) {
  std::vector<std::string> lines = numberedLines(60);
  lines[0] = "~/Pline 0";
  lines[40] = "~#1 label";
  Scenario s(lines);
  s.keys({key::pgDn, key::down, key::end, key::ch('f'), key::ch('n'), key::altS, key::ch('s'),
          key::f(1), key::esc})
      .run();
  const auto& f = s.frames();
  ASSERT_EQ(f.size(), 9u);
  for (std::size_t i = 0; i <= 7; ++i) {
    EXPECT_EQ(f[i].changeCount, f[0].changeCount) << "key " << i;
    EXPECT_EQ(f[i].state.topLine, 0);
  }
  EXPECT_EQ(f[7].state.directVideo, 1) << "s toggles even while keys are restricted";
  EXPECT_EQ(f[8].state.topLine, 40);
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(s.exitCode(), 0);
}

TEST(KeyLoop, CommandKeysReachTheirHandlers) {
  auto rowContaining = [](const Frame& f, const std::string& text) {
    for (int r = 0; r < kScreenRows; ++r)
      if (frameRowText(f, r).find(text) != std::string::npos) return r;
    return -1;
  };
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    uint32_t until;
    std::function<void(const Scenario&)> check;
  };
  const std::vector<Case> cases = {
      {"T writes",
       {key::ch('t'), key::esc},
       0,
       [&](const Scenario& s) {
         EXPECT_GE(rowContaining(s.frames()[1], "If you want to write to a file"), 1);
       }},
      {"F finds",
       {key::ch('F'), key::esc},
       0,
       [](const Scenario& s) { EXPECT_EQ(frameRowText(s.frames()[1], 24), "Enter string:"); }},
      {"N goes to a line",
       {key::ch('n'), key::esc},
       0,
       [](const Scenario& s) { EXPECT_EQ(frameRowText(s.frames()[1], 24), "Enter line number:"); }},
      {"C with no search redraws",
       {key::ch('c')},
       0,
       [](const Scenario& s) {
         EXPECT_GT(s.frames()[1].changeCount, s.frames()[0].changeCount);
         EXPECT_TRUE(sameRows(s.frames()[0], s.frames()[1], 0, 24));
       }},
      {"Ctrl+S scrolls forward",
       {key::ctrlS},
       100,
       [](const Scenario& s) { EXPECT_GT(s.state().topLine, 0); }},
      {"Alt+S scrolls forward",
       {key::altS},
       100,
       [](const Scenario& s) { EXPECT_GT(s.state().topLine, 0); }},
      {"U scrolls backward",
       {key::pgDn, key::ch('u')},
       100,
       [](const Scenario& s) { EXPECT_LT(s.state().topLine, 23); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(numberedLines(100));
    s.keys(c.keys).until(c.until).run();
    // Prompts read keys of their own; an auto-scroll run only checks for them.
    ASSERT_EQ(s.frames().size(), c.until == 0 ? c.keys.size() + 1 : c.keys.size());
    c.check(s);
  }
}

// Continuations entered by nesting calls would need stack for every key; run
// thousands of them on a small stack.
TEST(KeyLoop, LongRunsFitASmallStack) {
  struct Outcome {
    int16_t topLine = -1;
    int16_t columnOffset = -1;
    std::size_t frames = 0;
    std::size_t keys = 0;
  } outcome;
  auto body = [](void* arg) -> void* {
    auto* out = static_cast<Outcome*>(arg);
    std::vector<KeyEvent> keys;
    for (int i = 0; i < 3000; ++i) {
      keys.push_back(key::down);
      keys.push_back(key::up);
      keys.push_back(key::right);
    }
    Scenario s(numberedLines(30));
    s.keys(keys).run();
    out->topLine = s.state().topLine;
    out->columnOffset = s.state().columnOffset;
    out->frames = s.frames().size();
    out->keys = keys.size();
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &outcome), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(outcome.topLine, 0);
  EXPECT_EQ(outcome.columnOffset, 1020);
  EXPECT_EQ(outcome.frames, outcome.keys + 1);
}

}  // namespace
}  // namespace tildeshow::test
