// The emulated PC on its own: BIOS video, keyboard and clock, the CRT status
// port and video memory, DOS output, files and program runs.

#include "platform/pc_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/scan_codes.h"
#include "support/test_host.h"

namespace tildeshow {
namespace {

// The test host with its clock at tick 1000.
struct TestHost : test::TestHost {
  TestHost() { clock = 1000; }
};

std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every cell labelled by its row: character 'a' + row, attribute row + 1.
void labelRows(PcMachine& m) {
  for (uint8_t r = 0; r < kScreenRows; ++r) {
    m.setCursorPosition(r, 0);
    m.writeCharAndAttribute(static_cast<uint8_t>('a' + r), static_cast<uint8_t>(r + 1),
                            kScreenColumns);
  }
}

constexpr KeyEvent kKeyA = eventOfCharacter('a');
constexpr KeyEvent kKeyB = eventOfCharacter('b');

TEST(PcMachineVideo, CursorAndModeServices) {
  TestHost host;
  for (const uint8_t mode : {2, 3, 7}) {
    PcMachine m(host, {.videoMode = mode});
    EXPECT_EQ(m.getVideoMode(), (VideoModeInfo{mode, 80, 0}));
    m.setCursorPosition(12, 34);
    EXPECT_EQ(m.readCursorPosition(), (CursorPosition{12, 34}));
    EXPECT_EQ(m.cursor(), (CursorPosition{12, 34}));
  }
}

TEST(PcMachineVideo, WriteCharAndAttributeRepeatsAcrossRowsWithoutMovingTheCursor) {
  TestHost host;
  PcMachine m(host);
  labelRows(m);
  m.setCursorPosition(2, 75);
  m.writeCharAndAttribute(0x0D, 0x2F, 10);  // CR is drawn as its glyph
  for (int c = 75; c < 80; ++c) EXPECT_EQ(m.cell(2, c), 0x2F0D) << "column " << c;
  for (int c = 0; c < 5; ++c) EXPECT_EQ(m.cell(3, c), 0x2F0D) << "column " << c;
  EXPECT_EQ(m.cell(3, 5), 0x0400 | 'd');
  EXPECT_EQ(m.cell(2, 74), 0x0300 | 'c');
  EXPECT_EQ(m.cursor(), (CursorPosition{2, 75}));

  // A count that runs past the last cell writes up to the end of the page only.
  m.setCursorPosition(24, 78);
  m.writeCharAndAttribute('Z', 0x70, 5);
  EXPECT_EQ(m.cell(24, 78), 0x7000 | 'Z');
  EXPECT_EQ(m.cell(24, 79), 0x7000 | 'Z');
  EXPECT_EQ(m.cell(0, 0), 0x0100 | 'a');
  EXPECT_EQ(m.cell(0, 1), 0x0100 | 'a');
}

struct TeletypeCase {
  const char* name;
  uint8_t character;
  CursorPosition from;
  CursorPosition to;
  bool writes;  // the character lands in the cell it started on
  int beeps;
};

TEST(PcMachineVideo, TeletypeCharactersAndControls) {
  const TeletypeCase cases[] = {
      {"printable", 'Q', {3, 10}, {3, 11}, true, 0},
      {"tab is a glyph", 0x09, {3, 10}, {3, 11}, true, 0},
      {"last column wraps", 'Q', {3, 79}, {4, 0}, true, 0},
      {"CR", 0x0D, {3, 10}, {3, 0}, false, 0},
      {"LF", 0x0A, {3, 10}, {4, 10}, false, 0},
      {"BS", 0x08, {3, 10}, {3, 9}, false, 0},
      {"BS at column 0", 0x08, {3, 0}, {3, 0}, false, 0},
      {"BEL", 0x07, {3, 10}, {3, 10}, false, 1},
  };
  for (const TeletypeCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestHost host;
    PcMachine m(host);
    labelRows(m);
    m.setCursorPosition(tc.from.row, tc.from.column);
    const uint16_t before = m.cell(tc.from.row, tc.from.column);
    m.teletypeOutput(tc.character);
    EXPECT_EQ(m.cursor(), tc.to);
    // The cell keeps its attribute; only the character changes.
    const uint16_t expected =
        tc.writes ? static_cast<uint16_t>((before & 0xFF00) | tc.character) : before;
    EXPECT_EQ(m.cell(tc.from.row, tc.from.column), expected);
    EXPECT_EQ(m.beeps(), tc.beeps);
  }
}

TEST(PcMachineVideo, TeletypeScrollsAtTheBottomFillingWithTheAttributeAtTheCursor) {
  TestHost host;
  PcMachine m(host);
  labelRows(m);

  // LF on the last row: the whole screen moves up one row.
  m.setCursorPosition(24, 5);
  m.writeCharAndAttribute('*', 0x3C, 1);
  m.teletypeOutput(0x0A);
  EXPECT_EQ(m.cursor(), (CursorPosition{24, 5}));
  EXPECT_EQ(m.cell(0, 0), 0x0200 | 'b');
  EXPECT_EQ(m.cell(22, 40), 0x1800 | 'x');
  EXPECT_EQ(m.cell(23, 5), 0x3C00 | '*');
  EXPECT_EQ(m.cell(23, 6), 0x1900 | 'y');
  for (int c = 0; c < kScreenColumns; ++c) EXPECT_EQ(m.cell(24, c), 0x3C20) << "column " << c;

  // Wrapping off the last cell: the cursor goes to column 0 first, and the
  // new row takes the attribute found there.
  m.setCursorPosition(24, 0);
  m.writeCharAndAttribute(' ', 0x5A, 1);
  m.setCursorPosition(24, 79);
  m.teletypeOutput('!');
  EXPECT_EQ(m.cursor(), (CursorPosition{24, 0}));
  EXPECT_EQ(m.cell(23, 79), 0x3C00 | '!');
  EXPECT_EQ(m.cell(23, 0), 0x5A20);
  for (int c = 0; c < kScreenColumns; ++c) EXPECT_EQ(m.cell(24, c), 0x5A20) << "column " << c;
}

struct ScrollCase {
  const char* name;
  bool up;
  uint8_t lines;
  std::array<int, 5> sourceRows;  // for rows 2 to 6; -1: blanked
};

TEST(PcMachineVideo, ScrollWindowMovesOnlyTheWindow) {
  const ScreenWindow window{2, 10, 6, 20};
  const ScrollCase cases[] = {
      {"up 1", true, 1, {3, 4, 5, 6, -1}},
      {"up 2", true, 2, {4, 5, 6, -1, -1}},
      {"down 1", false, 1, {-1, 2, 3, 4, 5}},
      {"down 3", false, 3, {-1, -1, -1, 2, 3}},
      {"up 0 blanks", true, 0, {-1, -1, -1, -1, -1}},
      {"down 0 blanks", false, 0, {-1, -1, -1, -1, -1}},
      {"up by the height", true, 5, {-1, -1, -1, -1, -1}},
      {"down past the height", false, 9, {-1, -1, -1, -1, -1}},
  };
  for (const ScrollCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestHost host;
    PcMachine m(host);
    labelRows(m);
    m.setCursorPosition(4, 15);
    if (tc.up)
      m.scrollWindowUp(tc.lines, 0x5E, window);
    else
      m.scrollWindowDown(tc.lines, 0x5E, window);
    EXPECT_EQ(m.cursor(), (CursorPosition{4, 15}));
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const bool inside = r >= 2 && r <= 6 && c >= 10 && c <= 20;
        const int source = inside ? tc.sourceRows[static_cast<std::size_t>(r - 2)] : r;
        const uint16_t expected =
            source < 0 ? 0x5E20 : static_cast<uint16_t>((source + 1) << 8 | ('a' + source));
        ASSERT_EQ(m.cell(r, c), expected) << "row " << r << " column " << c;
      }
    }
  }
}

TEST(PcMachineVideo, ScrollWholeScreenWithCountZero) {
  TestHost host;
  PcMachine m(host);
  labelRows(m);
  m.scrollWindowDown(0, 0x1F, {0, 0, 24, 79});
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) ASSERT_EQ(m.cell(r, c), 0x1F20);
}

struct ModeCase {
  uint8_t mode;
  uint16_t segment;
  uint16_t otherSegment;
  uint16_t port;
  uint16_t otherPort;
};

TEST(PcMachineVideo, VideoMemoryAndStatusPortFollowTheMode) {
  const ModeCase cases[] = {
      {2, 0xB800, 0xB000, 0x3DA, 0x3BA},
      {3, 0xB800, 0xB000, 0x3DA, 0x3BA},
      {7, 0xB000, 0xB800, 0x3BA, 0x3DA},
  };
  for (const ModeCase& tc : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{tc.mode});
    TestHost host;
    PcMachine m(host, {.videoMode = tc.mode});
    EXPECT_EQ(m.videoSegment(), tc.segment);
    EXPECT_EQ(m.statusPort(), tc.port);
    labelRows(m);
    const uint64_t changes = m.changeCount();

    m.storeVideoWord(tc.segment, (1 * 80 + 5) * 2, 0x1E41);
    EXPECT_EQ(m.cell(1, 5), 0x1E41);
    // The same linear address through another segment value.
    m.storeVideoWord(static_cast<uint16_t>(tc.segment + 1), (2 * 80 + 5) * 2 - 16, 0x1E42);
    EXPECT_EQ(m.cell(2, 5), 0x1E42);
    EXPECT_EQ(m.strayVideoStores(), 0u);
    EXPECT_GT(m.changeCount(), changes);

    m.storeVideoWord(tc.otherSegment, (3 * 80 + 5) * 2, 0x1E43);
    m.storeVideoWord(tc.segment, 80 * 25 * 2, 0x1E44);
    EXPECT_EQ(m.strayVideoStores(), 2u);
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        if (c == 5 && (r == 1 || r == 2)) continue;
        ASSERT_EQ(m.cell(r, c), static_cast<uint16_t>((r + 1) << 8 | ('a' + r)));
      }
    }

    // Bit 0 of the mode's status port changes on every read, so a wait for
    // either value ends; the other adapter's port is not there.
    const uint8_t first = m.readPort(tc.port);
    const uint8_t second = m.readPort(tc.port);
    EXPECT_NE(first & 1, second & 1);
    EXPECT_NE(second & 1, m.readPort(tc.port) & 1);
    EXPECT_EQ(m.readPort(tc.otherPort), 0xFF);
    EXPECT_EQ(m.readPort(0x60), 0xFF);
  }
}

TEST(PcMachineVideo, ChangeCountGrowsWithCellsAndCursorOnly) {
  TestHost host;
  PcMachine m(host);
  uint64_t last = m.changeCount();
  auto changed = [&] {
    const bool grew = m.changeCount() > last;
    last = m.changeCount();
    return grew;
  };
  m.setCursorPosition(5, 5);
  EXPECT_TRUE(changed());
  m.writeCharAndAttribute('x', 0x07, 1);
  EXPECT_TRUE(changed());
  m.teletypeOutput('y');
  EXPECT_TRUE(changed());
  m.storeVideoWord(0xB800, 0, 0x0741);
  EXPECT_TRUE(changed());
  m.readCursorPosition();
  m.teletypeOutput(0x07);
  m.getVideoMode();
  m.readPort(0x3DA);
  m.readTickCount();
  m.storeVideoWord(0xB000, 0, 0x0741);  // not the active page
  m.storeVideoWord(0xB800, 0x1000, 0x0741);
  EXPECT_FALSE(changed());
}

// A front end keeps a copy of the screen and reads again only the rows the
// machine says changed: the copy stays the screen through every service
// that writes cells, scrolls, pages and a mode set.
TEST(PcMachineVideo, TheChangedRowsKeepACopyOfTheScreen) {
  TestHost host;
  PcMachine m(host);
  std::array<uint16_t, kScreenRows * kScreenColumns> copy{};
  const auto check = [&](const char* after) {
    const uint32_t changed = m.takeChangedRows();
    for (int r = 0; r < kScreenRows; ++r)
      if ((changed >> r & 1) != 0)
        m.readRow(r, std::span<uint16_t, kScreenColumns>(&copy[r * kScreenColumns], 80));
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        ASSERT_EQ(copy[r * kScreenColumns + c], m.cell(r, c))
            << "row " << r << ", column " << c << " after " << after;
    EXPECT_EQ(m.takeChangedRows(), 0u) << after;
  };
  check("power-on");
  labelRows(m);
  check("every row written");
  m.setCursorPosition(4, 78);
  m.writeCharAndAttribute('w', 0x2F, 5);  // into row 5
  check("a write across a row's end");
  m.scrollWindowUp(2, 0x1F, {1, 10, 23, 60});
  check("a scroll of part of the rows");
  m.scrollWindowDown(1, 0x4E, {0, 0, 24, 79});
  check("a scroll of the whole screen");
  m.setCursorPosition(24, 79);
  m.teletypeOutput('t');  // the last cell: the screen moves up
  check("teletype at the bottom");
  m.storeVideoWord(0xB800, 2 * (7 * 80 + 3), 0x0741);
  m.storeVideoWord(0xB800, 0x1000, 0x0742);  // page 1, out of sight
  check("video stores");
  m.selectActivePage(1);
  check("another page shown");
  m.setVideoMode(kModeText40Colour);
  m.displayString(bytes(std::string(45, 'x') + "$"));
  check("40 columns");
}

// With another page shown, as a program before may leave it: the cursor
// and the cells the BIOS is given for page 0 land there out of sight, while
// teletype output, DOS's string output and the window scrolls act on the
// page shown, each page with its own cursor.
TEST(PcMachineVideo, PagesKeepTheirOwnCellsAndCursors) {
  TestHost host;
  PcMachine m(host, {.activePage = 1});
  EXPECT_EQ(m.getVideoMode(), (VideoModeInfo{3, 80, 1}));
  m.setCursorPosition(2, 3);
  m.writeCharAndAttribute('x', 0x1F, 4);
  EXPECT_EQ(m.cursor(), (CursorPosition{0, 0})) << "page 1's cursor";
  EXPECT_EQ(m.cell(2, 3), 0x0720);
  m.displayString(bytes("DOS$"));
  m.scrollWindowUp(0, 0x4E, {20, 0, 20, 79});
  EXPECT_EQ(m.cell(0, 0), 0x0744);
  EXPECT_EQ(m.cursor(), (CursorPosition{0, 3}));
  EXPECT_EQ(m.cell(20, 79), 0x4E20);

  const uint64_t changes = m.changeCount();
  m.selectActivePage(0);
  EXPECT_GT(m.changeCount(), changes) << "another page is another screen";
  EXPECT_EQ(m.getVideoMode().activePage, 0);
  EXPECT_EQ(m.cursor(), (CursorPosition{2, 3}));
  for (int c = 3; c < 7; ++c) EXPECT_EQ(m.cell(2, c), 0x1F78) << c;
  EXPECT_EQ(m.cell(0, 0), 0x0720);
  EXPECT_EQ(m.cell(20, 79), 0x0720);

  // Page 1 of video memory starts 4 KB in: a store there is out of sight.
  m.storeVideoWord(0xB800, 0x1000, 0x0741);
  EXPECT_EQ(m.strayVideoStores(), 1u);
  m.selectActivePage(1);
  EXPECT_EQ(m.activePageOffset(), 0x1000);
  EXPECT_EQ(m.cell(0, 0), 0x0741);
  m.selectActivePage(8);  // no such page: nothing changes
  EXPECT_EQ(m.activePage(), 1);

  // The monochrome adapter has one page.
  PcMachine mono(host, {.videoMode = 7, .activePage = 1});
  EXPECT_EQ(mono.activePage(), 0);
  mono.selectActivePage(1);
  EXPECT_EQ(mono.activePage(), 0);
}

// A program that sets a mode: every page blank, page 0 shown, the cursor top
// left; the 40-column modes say so and wrap teletype output at column 39.
TEST(PcMachineVideo, AModeSetBlanksThePagesAndTakesTheModesColumns) {
  TestHost host;
  PcMachine m(host, {.activePage = 2});
  labelRows(m);
  m.setCursorPosition(5, 5);
  m.setVideoMode(kModeText40Colour);
  EXPECT_EQ(m.getVideoMode(), (VideoModeInfo{1, 40, 0}));
  EXPECT_EQ(m.cursor(), (CursorPosition{0, 0}));
  EXPECT_EQ(m.cell(0, 0), 0x0720);
  EXPECT_EQ(m.cell(0, 40), 0) << "no column 40";
  m.displayString(bytes(std::string(41, 'w') + "$"));
  EXPECT_EQ(m.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(m.cell(1, 0), 0x0777);
  // A store 80 bytes in is row 1 in 40 columns.
  m.storeVideoWord(0xB800, 80, 0x0741);
  EXPECT_EQ(m.cell(1, 0), 0x0741);

  m.setVideoMode(kModeText80Mono);
  EXPECT_EQ(m.getVideoMode(), (VideoModeInfo{7, 80, 0}));
  EXPECT_EQ(m.videoSegment(), kMonoVideoSegment);
  EXPECT_EQ(m.statusPort(), kMonoStatusPort);
}

TEST(PcMachineKeyboard, CheckPeeksAndReadTakesInOrder) {
  TestHost host;
  PcMachine m(host);
  host.keys = {{kKeyA}, {kKeyB}};
  EXPECT_EQ(m.checkKey(), kKeyA);
  EXPECT_EQ(m.checkKey(), kKeyA);
  EXPECT_EQ(m.readKey(), kKeyA);
  EXPECT_EQ(m.checkKey(), kKeyB);
  EXPECT_EQ(m.readKey(), kKeyB);
  EXPECT_EQ(m.checkKey(), std::nullopt);
  EXPECT_EQ(host.calls.waits, 0);
  EXPECT_EQ(host.calls.keyReads, 2);
  EXPECT_EQ(m.keyReads(), 2u);
}

TEST(PcMachineKeyboard, ReadWaitsOnTheHostAndEndsWithTheInput) {
  TestHost host;
  PcMachine m(host);
  // The buffer is empty, so the read waits: the host presents, then gives the key.
  host.keys = {{kKeyB}};
  EXPECT_EQ(m.readKey(), kKeyB);
  EXPECT_EQ(host.calls.waits, 1);
  EXPECT_EQ(host.calls.presents, 1);
  EXPECT_THROW(m.readKey(), InputEnded);
  EXPECT_EQ(host.calls.keyReads, 2);
}

TEST(PcMachineKeyboard, RepeatedEmptyChecksIdle) {
  TestHost host;
  PcMachine m(host);
  EXPECT_EQ(m.checkKey(), std::nullopt);
  EXPECT_EQ(host.calls.idles, 0);  // one look is not a poll
  EXPECT_EQ(m.checkKey(), std::nullopt);
  EXPECT_EQ(m.checkKey(), std::nullopt);
  EXPECT_EQ(host.calls.idles, 2);
  EXPECT_EQ(host.calls.presents, 2);
  // A check after some other service is a first look again.
  m.getVideoMode();
  EXPECT_EQ(m.checkKey(), std::nullopt);
  EXPECT_EQ(host.calls.idles, 2);
  // A key that arrives while polling is found.
  EXPECT_EQ(m.checkKey(), std::nullopt);
  host.keys = {{kKeyA}};
  EXPECT_EQ(m.checkKey(), kKeyA);
  EXPECT_EQ(host.calls.idles, 4);
}

// A read right after a check that found nothing is the markup's key wait,
// which has dropped every key typed ahead: the host drops a half-received one.
TEST(PcMachineKeyboard, AReadRightAfterAnEmptyCheckDropsTheHostsUnfinishedKey) {
  TestHost host;
  PcMachine m(host);
  host.keys = {{kKeyA}, {kKeyB}};
  m.readKey();
  EXPECT_EQ(m.checkKey(), kKeyB);
  m.readKey();
  EXPECT_EQ(host.calls.drops, 0) << "reads with no check, or after a check that found a key";
  EXPECT_EQ(m.checkKey(), std::nullopt);
  host.keys = {{kKeyA}};
  EXPECT_EQ(m.readKey(), kKeyA);
  EXPECT_EQ(host.calls.drops, 1);
  EXPECT_EQ(m.checkKey(), std::nullopt);
  m.getVideoMode();
  host.keys = {{kKeyB}};
  m.readKey();
  EXPECT_EQ(host.calls.drops, 1) << "another service came between";
}

TEST(PcMachineClock, RepeatedTickReadsIdleUntilTheCountMoves) {
  TestHost host;
  PcMachine m(host);
  EXPECT_EQ(m.readTickCount(), 1000u);
  EXPECT_EQ(host.calls.idles, 0);
  // The same count twice in a row: the host sleeps to the next tick.
  EXPECT_EQ(m.readTickCount(), 1001u);
  EXPECT_EQ(host.calls.idles, 1);
  EXPECT_EQ(host.calls.presents, 1);
  // Drawing between two reads is no spinning: a wait that begins right after
  // a step sees the tick the last wait ended on, and does not lose it.
  m.setCursorPosition(1, 1);
  EXPECT_EQ(m.readTickCount(), 1001u);
  EXPECT_EQ(host.calls.idles, 1);
  host.clock = 1005;
  EXPECT_EQ(m.readTickCount(), 1005u);
  EXPECT_EQ(host.calls.idles, 1);
}

TEST(PcMachineClock, AWaitForATickTheViewerNamesIsOneSleep) {
  TestHost host;
  PcMachine m(host);
  EXPECT_EQ(m.readTickCount(), 1000u);
  m.expectTick(1256);
  EXPECT_EQ(m.readTickCount(), 1256u);
  EXPECT_EQ(host.calls.idles, 1);
  // Another service ends the expectation: the next wait is a tick at a time.
  m.setCursorPosition(1, 1);
  EXPECT_EQ(m.readTickCount(), 1256u);
  EXPECT_EQ(m.readTickCount(), 1257u);
  EXPECT_EQ(host.calls.idles, 2);
}

TEST(PcMachineDos, DisplayStringStopsAtDollarAndExpandsTabs) {
  TestHost host;
  PcMachine m(host);
  labelRows(m);
  m.setCursorPosition(3, 0);
  m.displayString(bytes("AB\tC\tD\r\nE$FG"));
  // Tab stops every 8 columns; a tab at a stop still moves a whole stop.
  EXPECT_EQ(m.cell(3, 0), 0x0400 | 'A');
  EXPECT_EQ(m.cell(3, 1), 0x0400 | 'B');
  for (int c = 2; c < 8; ++c) EXPECT_EQ(m.cell(3, c), 0x0400 | ' ') << "column " << c;
  EXPECT_EQ(m.cell(3, 8), 0x0400 | 'C');
  EXPECT_EQ(m.cell(3, 15), 0x0400 | ' ');
  EXPECT_EQ(m.cell(3, 16), 0x0400 | 'D');
  EXPECT_EQ(m.cell(4, 0), 0x0500 | 'E');
  EXPECT_EQ(m.cell(4, 1), 0x0500 | 'e');
  EXPECT_EQ(m.cursor(), (CursorPosition{4, 1}));

  m.setCursorPosition(6, 8);
  m.displayString(bytes("\tX$"));
  EXPECT_EQ(m.cell(6, 16), 0x0700 | 'X');
  EXPECT_EQ(m.cell(6, 8), 0x0700 | ' ');
}

TEST(PcMachineDos, FilesThroughTheHost) {
  TestHost host;
  PcMachine m(host);
  const auto first = m.createFile(bytes(std::string_view("OUT.TXT\0junk", 12)));
  ASSERT_EQ(first, uint16_t{5});
  EXPECT_EQ(m.writeHandle(*first, bytes("hello")), 5);
  const auto second = m.openFile(bytes(std::string_view("OUT.TXT\0", 8)), 2);
  ASSERT_EQ(second, uint16_t{6});
  m.closeHandle(*first);
  EXPECT_EQ(host.memoryFiles.names.size(), 1u);
  // The lowest free handle is given again.
  EXPECT_EQ(m.createFile(bytes(std::string_view("B.TXT\0", 6))), uint16_t{5});
  EXPECT_EQ(host.memoryFiles.contents.at("OUT.TXT"), "hello");

  EXPECT_EQ(m.createFile(bytes(std::string_view("bad\0", 4))), std::nullopt);
  EXPECT_EQ(m.openFile(bytes(std::string_view("MISSING\0", 8)), 2), std::nullopt);
  EXPECT_EQ(m.writeHandle(9, bytes("x")), 0);
  EXPECT_EQ(m.writeHandle(*first, bytes("x")), 1);  // handle 5 is B.TXT now
  EXPECT_EQ(host.memoryFiles.contents.at("B.TXT"), "x");

  // The count of bytes the host stored, not the count asked for.
  host.memoryFiles.storeLimit = 3;
  EXPECT_EQ(m.writeHandle(*second, bytes("world")), 3);

  // DOS's own handles (here standard error) reach no file of the host; the
  // log keeps every call, refused ones too.
  const auto filesBefore = host.memoryFiles.contents;
  EXPECT_EQ(m.writeHandle(2, bytes("doc")), 0);
  m.closeHandle(2);
  EXPECT_EQ(host.memoryFiles.contents, filesBefore);
  EXPECT_EQ(host.memoryFiles.names.size(), 2u);
  using C = DosHandleCall;
  const std::vector<DosHandleCall> log = {
      {C::create, 5},   {C::write, 5, 5}, {C::open, 6},     {C::close, 5},
      {C::create, 5},   {C::create, {}},  {C::open, {}},    {C::write, 9, 1},
      {C::write, 5, 1}, {C::write, 6, 5}, {C::write, 2, 3}, {C::close, 2},
  };
  EXPECT_EQ(m.handleCalls(), log);
}

// 4Bh is a plain service: the host gets the path and the tail's text as the
// count byte bounds it, and whether and how it runs is the host's affair.
TEST(PcMachineDos, LoadAndExecuteHandsTheProgramToTheHost) {
  TestHost host;
  PcMachine m(host);
  host.keys = {{eventOfCharacter('y')}};
  const uint64_t changes = m.changeCount();
  // Count 9, the text, the CR, then bytes past the tail that must not count.
  m.loadAndExecute(bytes(std::string_view("C:\\COMMAND.COM\0", 15)), {},
                   bytes(std::string_view("\x09/C dir /w\rXYZ", 14)));
  EXPECT_EQ(host.runs, (std::vector<test::ProgramRun>{{"C:\\COMMAND.COM", "/C dir /w", {}}}));
  EXPECT_EQ(m.changeCount(), changes);
  EXPECT_EQ(host.calls.keyReads, 0);
  EXPECT_EQ(host.keys.size(), 1u);

  // A count beyond the span stops at its end.
  m.loadAndExecute(bytes(std::string_view("SH\0", 3)), {}, bytes("\x7F/C x"));
  EXPECT_EQ(host.runs.back(), (test::ProgramRun{"SH", "/C x", {}}));

  // Where the host says the program's output ended, the cursor goes; the
  // screen's cells stay as they were.
  m.setCursorPosition(3, 4);
  host.outputEnd = CursorPosition{17, 42};
  const uint16_t cell = m.cell(3, 4);
  m.loadAndExecute(bytes(std::string_view("SH\0", 3)), {}, bytes("\x01x"));
  EXPECT_EQ(m.cursor(), (CursorPosition{17, 42}));
  EXPECT_EQ(m.cell(3, 4), cell);
}

TEST(PcMachineDos, ProgramSegmentPrefixAndProcessState) {
  TestHost host;
  host.environmentStrings = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  PcMachine m(host);
  const std::span<const uint8_t> env = m.environmentBlock();
  EXPECT_EQ(std::string(env.begin(), env.end()),
            std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0", 33));

  m.resizeMemoryBlock(m.programSegment(), 756);
  EXPECT_EQ(m.memoryBlockParagraphs(), 756);

  EXPECT_TRUE(m.interruptsEnabled());
  m.disableInterrupts();
  EXPECT_FALSE(m.interruptsEnabled());
  m.enableInterrupts();
  EXPECT_TRUE(m.interruptsEnabled());

  EXPECT_EQ(m.exitCode(), std::nullopt);
  m.terminateWithReturnCode(3);
  EXPECT_EQ(m.exitCode(), uint8_t{3});
  m.terminate();
  EXPECT_EQ(m.exitCode(), uint8_t{0});
}

TEST(PcMachineWatchdog, ExpiresOnlyWithoutKeyRequests) {
  TestHost host;
  PcMachine m(host, {.watchdogLimit = 10});
  for (int i = 0; i < 10; ++i) m.setCursorPosition(0, 0);
  EXPECT_EQ(m.callsSinceKeyRequest(), 10u);
  m.checkKey();  // a key request starts the count again
  for (int i = 0; i < 10; ++i) m.readTickCount();
  EXPECT_THROW(m.readPort(0x3DA), WatchdogExpired);

  PcMachine unlimited(host);
  for (int i = 0; i < 100'000; ++i) unlimited.readPort(0x3DA);
  EXPECT_EQ(unlimited.callsSinceKeyRequest(), 100'000u);
}

}  // namespace
}  // namespace tildeshow
