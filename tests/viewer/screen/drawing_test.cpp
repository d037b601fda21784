// The OutputLayer in both modes, the bars, the Row and Col fields, and the
// drawing of lines, document lines and pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../drawing_fixture.h"
#include "viewer/markup/markup.h"
#include "viewer/output/output.h"
#include "viewer/screen/screen.h"

namespace tildeshow::test {
namespace {
using layout::kBarAttribute;

// Records the services the OutputLayer calls, in order; the CRT status port
// plays a script of bit-0 values.
class CallLog final : public PcServices {
 public:
  std::vector<std::string> calls;
  std::vector<uint8_t> portValues;  // played in order, then 0 and 1 in turn
  std::size_t portReads = 0;

  VideoModeInfo getVideoMode() override { return {3, 80, 0}; }
  void selectActivePage(uint8_t) override {}
  void setCursorPosition(uint8_t row, uint8_t column) override {
    calls.push_back("cursor " + std::to_string(row) + "," + std::to_string(column));
  }
  CursorPosition readCursorPosition() override { return {}; }
  void writeCharAndAttribute(uint8_t character, uint8_t attribute, uint16_t count) override {
    calls.push_back("write " + std::to_string(character) + " " + std::to_string(attribute) + " x" +
                    std::to_string(count));
  }
  void teletypeOutput(uint8_t) override { calls.push_back("teletype"); }
  void scrollWindowUp(uint8_t lines, uint8_t fill, ScreenWindow w) override {
    calls.push_back("up " + window(lines, fill, w));
  }
  void scrollWindowDown(uint8_t lines, uint8_t fill, ScreenWindow w) override {
    calls.push_back("down " + window(lines, fill, w));
  }
  KeyEvent readKey() override { return {}; }
  std::optional<KeyEvent> checkKey() override { return std::nullopt; }
  uint32_t readTickCount() override { return 0; }
  void displayString(std::span<const uint8_t>) override {}
  std::optional<uint16_t> createFile(std::span<const uint8_t>) override { return std::nullopt; }
  std::optional<uint16_t> openFile(std::span<const uint8_t>, uint8_t) override {
    return std::nullopt;
  }
  uint16_t writeHandle(uint16_t, std::span<const uint8_t>) override { return 0; }
  void closeHandle(uint16_t) override {}
  void resizeMemoryBlock(uint16_t, uint16_t) override {}
  void loadAndExecute(std::span<const uint8_t>, const ExecParameterBlock&,
                      std::span<const uint8_t>) override {}
  void terminateWithReturnCode(uint8_t) override {}
  void terminate() override {}
  void storeVideoWord(uint16_t segment, uint16_t offset, uint16_t value) override {
    calls.push_back("store " + std::to_string(segment) + ":" + std::to_string(offset) + " " +
                    std::to_string(value));
  }
  uint8_t readPort(uint16_t port) override {
    const uint8_t bit =
        portReads < portValues.size() ? portValues[portReads] : static_cast<uint8_t>(portReads % 2);
    ++portReads;
    calls.push_back("port " + std::to_string(port) + "=" + std::to_string(bit));
    return bit;
  }
  void disableInterrupts() override { calls.push_back("cli"); }
  void enableInterrupts() override { calls.push_back("sti"); }
  uint16_t programSegment() override { return 0; }
  std::span<const uint8_t> environmentBlock() override { return {}; }

 private:
  static std::string window(uint8_t lines, uint8_t fill, ScreenWindow w) {
    return std::to_string(lines) + " " + std::to_string(fill) + " " + std::to_string(w.top) + "," +
           std::to_string(w.left) + "-" + std::to_string(w.bottom) + "," + std::to_string(w.right);
  }
};

struct Logged {
  Drawing d{{"x"}};
  CallLog log;
  Viewer v{d.doc(), d.state(), log};
};

TEST(OutputLayer, BiosModeSetsTheCursorThenWritesOneCell) {
  Logged t;
  setPosition(t.v, 3, 7);
  writeCell(t.v, 'A', 0x4E);
  EXPECT_EQ(t.log.calls, (std::vector<std::string>{"cursor 3,7", "write 65 78 x1"}));
}

TEST(OutputLayer, DirectModeStoresInsideARetrace) {
  Logged t;
  t.d.state().directVideo = 1;
  t.d.state().videoSegment = 0xB800;
  t.d.state().statusPort = 0x3DA;
  // Still in a retrace, then drawing twice, then the next retrace.
  t.log.portValues = {1, 1, 0, 0, 0, 1};
  setPosition(t.v, 24, 79);
  EXPECT_EQ(t.d.state().videoOffset, (24 * 80 + 79) * 2);
  writeCell(t.v, 'A', 0x4E);
  const std::string store =
      "store 47104:" + std::to_string((24 * 80 + 79) * 2) + " " + std::to_string(0x4E41);
  EXPECT_EQ(t.log.calls,
            (std::vector<std::string>{"port 986=1", "port 986=1", "port 986=0", "cli", "port 986=0",
                                      "port 986=0", "port 986=1", store, "sti"}));
}

// A port that never changes (no adapter there reads 0xFF) ends each wait
// after its reads, and the cell is stored all the same.
TEST(OutputLayer, DirectModeWaitsGiveUpOnAPortThatNeverChanges) {
  struct Case {
    const char* port;
    uint8_t value;
    std::size_t readsBeforeCli;
    std::size_t readsAfterCli;
  };
  const Case cases[] = {
      {"always in a retrace", 0xFF, layout::kDisplayWaitReads, 1},
      {"always drawing", 0x00, 1, layout::kRetraceWaitReads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    Logged t;
    t.d.state().directVideo = 1;
    t.d.state().videoSegment = 0xB800;
    t.d.state().statusPort = 0x3DA;
    t.log.portValues.assign(layout::kDisplayWaitReads + layout::kRetraceWaitReads, c.value);
    setPosition(t.v, 1, 2);
    writeCell(t.v, 'A', 0x1E);
    const std::vector<std::string>& calls = t.log.calls;
    const auto cli = std::find(calls.begin(), calls.end(), "cli");
    ASSERT_NE(cli, calls.end());
    EXPECT_EQ(static_cast<std::size_t>(cli - calls.begin()), c.readsBeforeCli);
    ASSERT_EQ(calls.size(), c.readsBeforeCli + 1 + c.readsAfterCli + 2);
    EXPECT_EQ(calls[calls.size() - 2],
              "store 47104:" + std::to_string((1 * 80 + 2) * 2) + " " + std::to_string(0x1E41));
    EXPECT_EQ(calls.back(), "sti");
  }
}

TEST(OutputLayer, OnlyTheValueOneSelectsDirectMode) {
  Logged t;
  t.d.state().directVideo = 2;
  setPosition(t.v, 1, 0);
  writeCell(t.v, 'z', 0x07);
  EXPECT_EQ(t.log.calls, (std::vector<std::string>{"cursor 1,0", "write 122 7 x1"}));
}

TEST(WindowOperations, AreSingleBiosCallsInTheTextAttribute) {
  Logged t;
  t.d.state().textAttribute = 0x4E;
  scrollWindowUp(t.v);
  scrollWindowDown(t.v);
  clearWindowAndTitle(t.v);
  ASSERT_GE(t.log.calls.size(), 3u + 160u);
  EXPECT_EQ(t.log.calls[0], "up 1 78 1,0-23,79");
  EXPECT_EQ(t.log.calls[1], "down 1 78 1,0-23,79");
  EXPECT_EQ(t.log.calls[2], "down 0 78 1,0-23,79");
  // Then the title bar, cell by cell.
  EXPECT_EQ(t.log.calls[3], "cursor 0,0");
  EXPECT_EQ(t.log.calls.back(), "write " + std::to_string(t.d.state().titleBuffer[79]) + " 112 x1");
}

TEST(StatusLine, GoesThroughTheBiosCursorFirstInDirectMode) {
  Logged t;
  t.d.state().directVideo = 1;
  drawStatusLine(t.v);
  ASSERT_FALSE(t.log.calls.empty());
  EXPECT_EQ(t.log.calls.front(), "cursor 23,0");
  int cursorCalls = 0;
  int stores = 0;
  for (const std::string& c : t.log.calls) {
    cursorCalls += c.starts_with("cursor");
    stores += c.starts_with("store");
  }
  EXPECT_EQ(cursorCalls, 1);
  EXPECT_EQ(stores, 80);
  EXPECT_EQ(t.d.state().videoOffset, (24 * 80 + 79) * 2);
}

TEST(StatusLine, RowAndColFields) {
  struct Case {
    int16_t topLine;
    int16_t columnOffset;
    std::string fields;
  };
  for (const Case& c : {Case{0, 0, "Row=0001,Col=001"}, Case{98, 20, "Row=0099,Col=021"},
                        Case{0, 1020, "Row=0001,Col=021"}, Case{9999, 999, "Row=0000,Col=000"},
                        Case{12344, 40, "Row=2345,Col=041"}, Case{-1, -1, "Row=0000,Col=000"},
                        Case{32767, 0, "Row=2768,Col=001"}}) {
    Drawing d({"x"});
    d.state().topLine = c.topLine;
    d.state().columnOffset = c.columnOffset;
    updateStatusLine(d.v());
    const std::string row = d.row(24);
    EXPECT_EQ(row.substr(63), c.fields) << c.topLine << " " << c.columnOffset;
    EXPECT_EQ(row.substr(0, 36), "Esc=Quit,T=Write,F=Find,C=Cont,Keys=");
    EXPECT_EQ(d.machine().character(24, 79), ' ');
    for (int col = 0; col < 80; ++col) EXPECT_EQ(d.attr(24, col), kBarAttribute);
  }
}

TEST(TitleBar, DrawsEveryCellOfTheBufferInBarColours) {
  Drawing d({"x"}, 3, "Centred");
  clearWindowAndTitle(d.v());
  EXPECT_NE(d.row(0).find("Centred"), std::string::npos);
  for (int col = 0; col < 80; ++col) {
    EXPECT_EQ(d.machine().character(0, col), d.state().titleBuffer[col]) << col;
    EXPECT_EQ(d.attr(0, col), kBarAttribute) << col;
  }
}

TEST(Line, EightyCellsAtMost) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('!' + i % 90));
  struct Case {
    std::string text;
    std::string shown;
    uint8_t attribute;
    bool stopped;
  };
  const std::string eighty = hundred.substr(0, 80);
  for (const Case& c : {
           Case{hundred, eighty, 0x1F, false},
           Case{"~4E" + hundred.substr(0, 79), hundred.substr(0, 79), 0x4E, false},
           Case{"~4E" + hundred.substr(0, 80), eighty, 0x4E, false},
           Case{eighty + "~4E", eighty, 0x1F, false},
           Case{eighty + "~/D", eighty, 0x1F, false},
           Case{hundred.substr(0, 79) + "~~~4E", hundred.substr(0, 79) + "~", 0x1F, false},
           Case{hundred.substr(0, 79) + "~/D", hundred.substr(0, 79), 0x1F, true},
       }) {
    Drawing d({c.text});
    clearWindowAndTitle(d.v());
    const DrawResult r = drawDocumentLine(d.v(), 0, 5);
    EXPECT_EQ(r.has_value(), c.stopped) << c.text;
    EXPECT_EQ(d.row(5), c.shown) << c.text;
    EXPECT_EQ(d.state().textAttribute, c.attribute) << c.text;
    EXPECT_EQ(d.row(6), "") << c.text;
  }
}

TEST(Line, ControlBytesShowAsTheirGlyphs) {
  const std::string text =
      "a\tb\x07"
      "c\x1A"
      "d\x01";
  Drawing d({text});
  clearWindowAndTitle(d.v());
  drawDocumentLine(d.v(), 0, 1);
  EXPECT_EQ(d.row(1), text);
}

TEST(Line, NothingIsDrawnOnceQuitIsRequested) {
  Drawing d({"first"});
  clearWindowAndTitle(d.v());
  d.state().quitRequested = 0xFF;
  d.machine().setCursorPosition(10, 10);
  EXPECT_FALSE(drawDocumentLine(d.v(), 0, 1));
  EXPECT_EQ(d.row(1), "");
  EXPECT_EQ(d.machine().cursor(), (CursorPosition{10, 10}));
}

TEST(DocumentLine, SkipsColumnOffsetRawBytes) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('0' + i % 10));
  struct Case {
    std::string text;
    int16_t columnOffset;
    std::string shown;
    uint8_t attribute;
  };
  for (const Case& c : {
           Case{hundred, 20, hundred.substr(20), 0x1F},
           Case{"~4Eabc", 3, "abc", 0x1F},      // the skipped colour code never acts
           Case{"~4Eabc", 1, "4Eabc", 0x1F},    // a skip ending inside the sequence
           Case{"ab~/Dcd", 3, "/Dcd", 0x1F},    // the command cut after its tilde
           Case{"abcd~4Eef", 2, "cdef", 0x4E},  // markup past the skip acts
           Case{"~~x", 1, "~x", 0x1F},          // the second tilde starts a sequence
       }) {
    Drawing d({c.text});
    d.state().columnOffset = c.columnOffset;
    clearWindowAndTitle(d.v());
    const DrawResult r = drawDocumentLine(d.v(), 0, 1);
    EXPECT_FALSE(r) << c.text;
    EXPECT_EQ(d.row(1), c.shown) << c.text;
    EXPECT_EQ(d.state().textAttribute, c.attribute) << c.text;
    EXPECT_EQ(d.state().drawRow, 1);
  }
}

TEST(DocumentLine, ALineNoLongerThanTheOffsetLeavesItsRow) {
  Drawing d({"an earlier line on this row", std::string(19, 's'), std::string(20, 's'),
             std::string(21, 't')});
  clearWindowAndTitle(d.v());
  drawDocumentLine(d.v(), 0, 1);
  d.state().columnOffset = 20;
  d.machine().setCursorPosition(12, 3);
  // Shorter than the offset: the skip meets the CR, no position is set.
  EXPECT_FALSE(drawDocumentLine(d.v(), 1, 1));
  EXPECT_EQ(d.row(1), "an earlier line on this row");
  EXPECT_EQ(d.machine().cursor(), (CursorPosition{12, 3}));
  // Exactly as long: drawing starts at the CR and shows nothing.
  EXPECT_FALSE(drawDocumentLine(d.v(), 2, 1));
  EXPECT_EQ(d.row(1), "an earlier line on this row");
  EXPECT_EQ(d.machine().cursor(), (CursorPosition{1, 0}));
  EXPECT_FALSE(drawDocumentLine(d.v(), 3, 1));
  EXPECT_EQ(d.row(1), "tn earlier line on this row");
}

TEST(Page, DrawsUpToTheLastLineThatCanBeShown) {
  Drawing d(numberedLines(9));  // entryCount 10
  ASSERT_EQ(d.doc().entryCount(), 10);
  clearWindowAndTitle(d.v());
  EXPECT_FALSE(drawPage(d.v()));
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(d.row(r), "line " + std::to_string(r - 1));
  for (int r = 10; r <= 23; ++r) EXPECT_EQ(d.row(r), "") << r;
  for (int c = 0; c < 80; ++c) EXPECT_EQ(d.attr(15, c), 0x1F);
}

TEST(Page, TwentyThreeRowsFromTopLine) {
  Drawing d(numberedLines(40));
  d.state().topLine = 5;
  clearWindowAndTitle(d.v());
  EXPECT_FALSE(drawPage(d.v()));
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(d.row(r), "line " + std::to_string(r + 4));
  EXPECT_EQ(d.state().drawRow, 23);
}

TEST(Page, AStoppedLineStopsThePage) {
  std::vector<std::string> lines = numberedLines(10);
  lines[3] = "three ~/T rest";
  Drawing d(lines);
  clearWindowAndTitle(d.v());
  const DrawResult r = drawPage(d.v());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, MarkupAction::homeAction);
  EXPECT_EQ(d.row(4), "three");
  EXPECT_EQ(d.row(5), "");
}

TEST(Page, QuitDrawsTheRestOfItsLineOnly) {
  std::vector<std::string> lines = numberedLines(10);
  lines[2] = "two ~/Q and the rest";
  Drawing d(lines);
  clearWindowAndTitle(d.v());
  EXPECT_FALSE(drawPage(d.v()));
  EXPECT_EQ(d.row(3), "two  and the rest");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.state().quitRequested, 0xFF);
}

TEST(Page, TheColourOutlivesTheLine) {
  Drawing d({"a~4Eb", "c", "~70d"});
  clearWindowAndTitle(d.v());
  drawPage(d.v());
  EXPECT_EQ(d.attr(1, 0), 0x1F);
  EXPECT_EQ(d.attr(1, 1), 0x4E);
  EXPECT_EQ(d.attr(2, 0), 0x4E);
  EXPECT_EQ(d.attr(3, 0), 0x70);
  // The next clear takes the colour in force.
  clearWindowAndTitle(d.v());
  EXPECT_EQ(d.attr(10, 10), 0x70);
}

// A full redraw as the main loop does it.
void fullRedraw(Drawing& d) {
  clearWindowAndTitle(d.v());
  drawPage(d.v());
  updateStatusLine(d.v());
}

TEST(Modes, GiveTheSameCellsAndRestTheCursorApart) {
  const std::vector<std::string> lines = {
      "plain ~4Ecolour~~ tilde",      "~/H{Replaced ~1F title}after title",
      "~/Ohidden~/Nshown ~70inverse", "~/F{Help text}x",
      std::string(90, '=') + "~/D",   "\x01\x02\x03~G0 ~1x",
      "~#1label ~/S~/B request",      "last"};
  for (uint8_t mode : {uint8_t{3}, uint8_t{7}}) {
    Drawing bios(lines, mode);
    Drawing direct(lines, mode);
    direct.state().directVideo = 1;
    bios.state().topLine = direct.state().topLine = 0;
    fullRedraw(bios);
    fullRedraw(direct);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        ASSERT_EQ(bios.machine().cell(r, c), direct.machine().cell(r, c))
            << "mode " << int(mode) << " at " << r << "," << c;
    EXPECT_EQ(bios.row(2), "after title");
    EXPECT_EQ(bios.machine().cursor(), (CursorPosition{24, 79}));
    EXPECT_EQ(direct.machine().cursor(), (CursorPosition{23, 0}));
    EXPECT_TRUE(direct.machine().interruptsEnabled());
    EXPECT_EQ(direct.machine().strayVideoStores(), 0u);
  }
}

TEST(Modes, FlippingBetweenDrawingsChangesNothingOnScreen) {
  Drawing d({"~4Ecolour", "~/H{T}two", "three"});
  applyStartColour(d.v());
  fullRedraw(d);
  std::vector<uint16_t> before;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) before.push_back(d.machine().cell(r, c));
  d.state().directVideo = 1;
  applyStartColour(d.v());
  fullRedraw(d);
  std::size_t i = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) EXPECT_EQ(d.machine().cell(r, c), before[i++]) << r << "," << c;
}

}  // namespace
}  // namespace tildeshow::test
