#pragma once
// The modes the viewer gives the terminal while it runs, and the bytes that
// give them back: autowrap off (the last cell is written without a scroll),
// the mouse wheel reported where asked for, the window title saved once one
// is set; on the way out the scroll region of the terminal's size at that
// moment, the attributes, a visible cursor, autowrap and the old title.
// Nothing the terminal's description lacks is sent, but for the title stack
// around a title it does give and the mouse reports --mouse asks for, which
// terminals without them ignore.

#include <string>
#include <string_view>

#include "term/presenter.h"
#include "term/terminfo.h"

namespace tildeshow {

// The terminal's title stack (xterm's, tmux's): both titles saved and given
// back; terminals without one ignore them.
inline constexpr std::string_view kSaveTitle = "\x1b[22;0t";
inline constexpr std::string_view kRestoreTitle = "\x1b[23;0t";

class TerminalModes {
 public:
  TerminalModes(const TerminalDescription& description, bool mouse);

  const TerminalDescription& description() const { return description_; }
  // Written whenever raw mode begins: at the start, after a command, after
  // a stop. Once a window title has been set (`titled`) the terminal's own
  // is saved each time and given back each time the normal mode returns, so
  // a command or a shell after Ctrl+Z sees its own.
  std::string viewing(bool titled = false) const;
  // Written whenever the normal mode comes back, for a terminal of `rows`
  // rows: the cursor stays where it is.
  std::string normal(int rows, bool titled = false) const;
  // The scroll region can be given back (csr, sc and rc), so the presenter
  // may set one.
  bool regionRestorable() const { return regionRestorable_; }
  // The bytes that set the window title; empty where the description has
  // no title (the built-in one has xterm's).
  std::string windowTitle(std::string_view text) const;
  // The normal screen's rows moved up into the terminal's history (ind at
  // its bottom row): a command's screen is drawn there, and the shell's
  // stays in the history.
  std::string screenIntoHistory(int rows) const;

 private:
  const TerminalDescription& description_;
  bool mouse_;
  bool regionRestorable_;
};

// The title bar's text as the window title: row 0's glyphs, blanks at both
// ends dropped. A glyph is never a control character, so nothing in it ends
// the title early.
std::string titleOf(const ScreenCells& cells, Charset charset);

}  // namespace tildeshow
