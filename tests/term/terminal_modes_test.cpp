// The modes the viewer sets on the terminal and the bytes that give them back.

#include "term/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>

namespace tildeshow {
namespace {

TerminalDescription xtermLike() {
  TerminalDescription d;
  d.found = true;
  d.autoMarginsOff = "\x1b[?7l";
  d.autoMarginsOn = "\x1b[?7h";
  d.resetAttributes = "\x1b[m";
  d.changeScrollRegion = "\x1b[%i%p1%d;%p2%dr";
  d.saveCursor =
      "\x1b"
      "7";
  d.restoreCursor =
      "\x1b"
      "8";
  d.showCursor = "\x1b[?25h";
  return d;
}

// The normal mode is for the terminal's size when it is given back, and
// takes back everything the viewing set.
TEST(TerminalModes, TheNormalModeIsForTheSizeGiven) {
  const TerminalDescription d = xtermLike();
  const TerminalModes plain(d, false), mouse(d, true);
  EXPECT_EQ(plain.viewing(), "\x1b[?7l");
  EXPECT_EQ(plain.normal(30),
            "\x1b"
            "7\x1b[1;30r\x1b"
            "8\x1b[m\x1b[?7h\x1b[?25h");
  EXPECT_NE(plain.normal(24).find("\x1b[1;24r"), std::string::npos);
  EXPECT_TRUE(plain.regionRestorable());
  EXPECT_EQ(mouse.viewing(), "\x1b[?7l\x1b[?1000h\x1b[?1006h");
  EXPECT_NE(mouse.normal(25).find("\x1b[?1006l\x1b[?1000l"), std::string::npos);
  // Once a title is set, the terminal's own is saved and given back.
  EXPECT_EQ(plain.viewing(true), "\x1b[?7l\x1b[22;0t");
  EXPECT_TRUE(plain.normal(30, true).ends_with("\x1b[?25h\x1b[23;0t"));

  // Without a way to put the cursor back, no scroll region is set or given back.
  TerminalDescription noSave = d;
  noSave.saveCursor.clear();
  const TerminalModes bare(noSave, false);
  EXPECT_FALSE(bare.regionRestorable());
  EXPECT_EQ(bare.normal(25).find('r'), std::string::npos);
}

TEST(TerminalModes, TheTitleRowBecomesTheWindowTitle) {
  ScreenCells cells{};
  cells.fill(0x1F00 | ' ');
  const std::string text = "My \xB1 Title";  // 0xB1: a shade glyph
  for (std::size_t i = 0; i < text.size(); ++i)
    cells[30 + i] = static_cast<uint16_t>(0x1F00 | static_cast<uint8_t>(text[i]));
  cells[79] = 0x1F00;  // a NUL at the end is a blank too
  EXPECT_EQ(titleOf(cells, Charset::utf8), "My \u2592 Title");
  EXPECT_EQ(titleOf(cells, Charset::ascii), "My # Title");
  cells[30] = 0x1F00 | 0x07;  // a control byte is its glyph, never the control
  EXPECT_EQ(titleOf(cells, Charset::utf8), "\u2022y \u2592 Title");
  ScreenCells empty{};
  EXPECT_EQ(titleOf(empty, Charset::utf8), "");

  // The description's own title, xterm's where it is the built-in one, or none.
  TerminalDescription d = xtermLike();
  EXPECT_EQ(TerminalModes(d, false).windowTitle("Doc"), "");
  const TerminalDescription builtIn = builtInDescription();
  EXPECT_EQ(TerminalModes(builtIn, false).windowTitle("Doc"), "\x1b]2;Doc\x07");
  d.toStatusLine = "\x1b]0;";
  d.fromStatusLine = "\x07";
  EXPECT_EQ(TerminalModes(d, false).windowTitle("Doc"), "\x1b]0;Doc\x07");
}

}  // namespace
}  // namespace tildeshow
