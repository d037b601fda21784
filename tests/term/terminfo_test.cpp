// The description used where terminfo has none (TERM unset, or a terminal
// the reader's database lacks): the moves it forms, and that it says what
// the database says of xterm.

#include "term/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "term/terminal_modes.h"

// Last: its capability macros would rename ordinary words above.
#include <curses.h>
#include <term.h>

namespace tildeshow {
namespace {

TEST(BuiltInDescription, FormsTheMovesOfAnAnsiTerminal) {
  const TerminalDescription d = builtInDescription();
  EXPECT_FALSE(d.found);  // the colours are chosen as for an unknown terminal
  EXPECT_EQ(moveCursor(d, 0, 0), "\x1b[1;1H");
  EXPECT_EQ(moveCursor(d, 24, 79), "\x1b[25;80H");
  EXPECT_EQ(moveRight(d, 1), "\x1b[C");
  EXPECT_EQ(moveRight(d, 12), "\x1b[12C");
  EXPECT_EQ(scrollRegion(d, 1, 24), "\x1b[2;25r");
  EXPECT_TRUE(d.lastCellWritable);
}

TEST(BuiltInDescription, SaysWhatTheDatabaseSaysOfXterm) {
  ::setenv("TERM", "xterm-256color", 1);
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const TerminalDescription xterm = describeTerminal(fd);
  ::close(fd);
  if (!xterm.found) GTEST_SKIP() << "this system's terminfo has no xterm-256color";
  EXPECT_EQ(xterm.missing, "");
  const TerminalDescription d = builtInDescription();
  for (const auto& [row, column] : {std::pair{0, 0}, {4, 9}, {24, 79}}) {
    EXPECT_EQ(moveCursor(d, row, column), moveCursor(xterm, row, column));
    // The move formed without tparm is the one tparm forms.
    const char* formed = tparm(xterm.cursorAddress.c_str(), static_cast<long>(row),
                               static_cast<long>(column), 0L, 0L, 0L, 0L, 0L, 0L, 0L);
    ASSERT_NE(formed, nullptr);
    EXPECT_EQ(moveCursor(xterm, row, column), formed);
  }
  for (const int count : {1, 2, 40}) EXPECT_EQ(moveRight(d, count), moveRight(xterm, count));
  EXPECT_EQ(scrollRegion(d, 1, 24), scrollRegion(xterm, 1, 24));
  const std::pair<std::string, std::string> same[] = {
      {d.clearScreen, xterm.clearScreen},
      {d.bellBytes, xterm.bellBytes},
      {d.autoMarginsOff, xterm.autoMarginsOff},
      {d.autoMarginsOn, xterm.autoMarginsOn},
      {d.carriageReturn, xterm.carriageReturn},
      {d.cursorDown, xterm.cursorDown},
      {d.cursorUp, xterm.cursorUp},
      {d.cursorRight, xterm.cursorRight},
      {d.clearToLineEnd, xterm.clearToLineEnd},
      {d.scrollForward, xterm.scrollForward},
      {d.scrollReverse, xterm.scrollReverse},
      {d.saveCursor, xterm.saveCursor},
      {d.restoreCursor, xterm.restoreCursor},
      {d.hideCursor, xterm.hideCursor},
      {d.enterFullScreen, xterm.enterFullScreen},
      {d.exitFullScreen, xterm.exitFullScreen},
      {d.askCursor, xterm.askCursor},
  };
  for (const auto& [builtIn, database] : same) EXPECT_EQ(builtIn, database);
  // xterm's entries carry no tsl but say they speak xterm's extensions (XT):
  // the window title is xterm's own, as the built-in one gives it.
  EXPECT_EQ(TerminalModes(xterm, false).windowTitle("Doc"), "\x1b]2;Doc\x07");
  EXPECT_EQ(TerminalModes(xterm, false).windowTitle("Doc"),
            TerminalModes(d, false).windowTitle("Doc"));
  EXPECT_EQ(scrollUp(d, 3), scrollUp(xterm, 3));
  // xterm's own attributes are among the built-in's, which takes them all.
  EXPECT_TRUE((xterm.sgrParameters & ~d.sgrParameters).none());
  EXPECT_TRUE(xterm.sgrParameters[24] && xterm.sgrParameters[39] && !xterm.sgrParameters[22]);
  // xterm's cnorm also stops the cursor blinking; its sgr0 also selects the
  // ASCII character set, which the viewer never leaves.
  EXPECT_TRUE(xterm.showCursor.ends_with(d.showCursor)) << xterm.showCursor;
  EXPECT_TRUE(xterm.resetAttributes.ends_with("\x1b[m")) << xterm.resetAttributes;
  EXPECT_EQ(d.lastCellWritable, xterm.lastCellWritable);
}

TEST(DescribeTerminal, SgrParametersAreReadFromTheSequences) {
  EXPECT_EQ(sgrParametersOf("\x1b(B\x1b[m"), SgrParameters().set(0));
  EXPECT_EQ(sgrParametersOf("\x1b[0;10;1m\x0f\x1b[7m$<2>"),
            SgrParameters().set(0).set(10).set(1).set(7));
  EXPECT_EQ(sgrParametersOf("\x1b[?1049h\x1b[22;0;0t\x1b[H"), SgrParameters());
}

// A TERM that names a terminal without cursor addressing is no terminal to
// draw on, whether the database has its entry or not.
TEST(DescribeTerminal, ATerminalWithoutCursorAddressingIsNoScreen) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const char* term : {"dumb", "unknown"}) {
    SCOPED_TRACE(term);
    ::setenv("TERM", term, 1);
    const TerminalDescription d = describeTerminal(fd);
    EXPECT_FALSE(d.builtIn);
    EXPECT_FALSE(addressesCursor(d));
  }
  ::setenv("TERM", "odd-term", 1);
  EXPECT_TRUE(addressesCursor(describeTerminal(fd)));
  ::close(fd);
}

TEST(DescribeTerminal, FallsBackToTheBuiltInDescriptionNamingWhy) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* term;  // nullptr: unset
    std::string missing;
  };
  for (const Case& c : {Case{nullptr, "TERM is not set"}, Case{"", "TERM is not set"},
                        Case{"odd-term", "no terminfo entry for TERM=odd-term"}}) {
    SCOPED_TRACE(c.term ? c.term : "unset");
    if (c.term)
      ::setenv("TERM", c.term, 1);
    else
      ::unsetenv("TERM");
    const TerminalDescription d = describeTerminal(fd);
    EXPECT_FALSE(d.found);
    EXPECT_TRUE(d.builtIn);
    EXPECT_EQ(d.missing, c.missing);
    EXPECT_EQ(d.hideCursor, builtInDescription().hideCursor);
  }
  ::close(fd);
}

}  // namespace
}  // namespace tildeshow
