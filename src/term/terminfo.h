#pragma once
// What the terminal's own description (terminfo, through libtinfo) says:
// its colours, cursor addressing, clearing, margins and the strings its
// keys send.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "term/key_decoder.h"

namespace tildeshow {

// The SGR parameters (ECMA-48 "select graphic rendition", ESC [ ... m) a
// terminal's description uses, by number.
using SgrParameters = std::bitset<128>;

struct TerminalDescription {
  bool found = false;  // TERM names a terminal the database knows
  // Where it does not: why, for a line after the viewer ends, and the
  // description is the built-in one below (or, for a TERM that names a
  // terminal without cursor addressing, none at all).
  std::string missing;
  bool builtIn = false;
  int colours = 0;
  std::string cursorAddress;  // cup, for tparm
  std::string clearScreen;
  std::string bellBytes;
  std::string autoMarginsOff;   // rmam
  std::string autoMarginsOn;    // smam
  std::string resetAttributes;  // sgr0
  // Writing the bottom-right cell does not scroll the screen: no automatic
  // margins, a newline glitch, or margins that can be switched off.
  bool lastCellWritable = true;
  std::vector<KeyString> keys;
  // For sending less: short moves, erasing and scrolling a region.
  std::string parmRight;              // cuf, for tparm
  std::string carriageReturn;         // cr
  std::string cursorDown;             // cud1
  std::string cursorUp;               // cuu1
  std::string cursorRight;            // cuf1
  std::string clearToLineEnd;         // el
  bool eraseTakesBackground = false;  // bce
  std::string changeScrollRegion;     // csr, for tparm
  std::string scrollForward;          // ind
  std::string scrollReverse;          // ri
  std::string saveCursor;             // sc
  std::string restoreCursor;          // rc
  std::string hideCursor;             // civis
  std::string showCursor;             // cnorm
  // The window title (to and from the status line: tsl, fsl); empty where
  // the description has none.
  std::string toStatusLine;
  std::string fromStatusLine;
  // The alternate screen (smcup, rmcup), as a full-screen program enters
  // and leaves it.
  std::string enterFullScreen;
  std::string exitFullScreen;
  // Asking where the cursor stands (u7), and scrolling up by a count (indn,
  // for tparm).
  std::string askCursor;
  std::string parmScrollForward;
  // Every SGR parameter its attribute strings hold (sgr0, sgr, bold, smul,
  // rev, blink, the colours and the ends of underline, standout and colour).
  SgrParameters sgrParameters;
};

// The cursor can be put anywhere: the description has cursor addressing,
// or is the built-in one.
bool addressesCursor(const TerminalDescription& d);

// The description of $TERM, for the terminal on fd; the built-in one where
// TERM is unset or the database (perhaps kept elsewhere on the reader's
// system than where a statically linked viewer looks) has no entry for it.
TerminalDescription describeTerminal(int fd);
// The ANSI and xterm sequences every terminal in use today takes (xterm and
// the terminals that follow it, the Linux console, tmux and screen): cursor
// addressing, erasing, a scroll region, margins and a hidden cursor. No
// padding, no status line, keys from the key decoder's own table.
TerminalDescription builtInDescription();

// Cursor addressing with rows and columns from 0 (ECMA-48 CUP when the
// description has none).
std::string moveCursor(const TerminalDescription& d, int row, int column);
// cuf with a count; empty when the terminal has none.
std::string moveRight(const TerminalDescription& d, int count);
// csr for rows top to bottom, from 0; empty when the terminal has none.
std::string scrollRegion(const TerminalDescription& d, int top, int bottom);
// The whole screen up by `count` rows, wherever the cursor stands (indn); empty
// when the terminal has no such scroll.
std::string scrollUp(const TerminalDescription& d, int count);

// The SGR parameters of the sequences in a string: every ESC [ ... m in it,
// an empty parameter counted as 0.
SgrParameters sgrParametersOf(std::string_view s);

}  // namespace tildeshow
