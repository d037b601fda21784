#pragma once
// Shows a document image in the terminal: the emulated PC in mode 3 (mode 7
// where the terminal has no colours or NO_COLOR is set) with this terminal
// as its host, on the terminal's alternate screen, as a pager's. A terminal
// of 24 rows shows the screen below its title row, whose text goes to the
// window title; a smaller one is refused with one line on standard error.
// Where no screen is shown (standard output not a terminal, or one that
// cannot move its cursor), the reader's text is written instead. Where no
// text screen can be had at all (no terminal to read keys from) the viewer
// starts in a mode it refuses, and its refusal is written out as plain text.

#include <string>

#include "host/command_consent.h"
#include "image/book.h"
#include "image/document_image.h"
#include "platform/charset.h"
#include "platform/pc_machine.h"

namespace tildeshow {

struct ViewSettings {
  CommandPolicy commands = CommandPolicy::ask;
  // The mouse wheel scrolls (the terminal's own text selection then needs
  // Shift).
  bool mouse = false;
  // On the normal screen: the last page stays after Esc, as on DOS.
  bool keepScreen = false;
  // The text written instead of a screen is the text as stored, markup and
  // all (as `text --utf8` gives it); else the reader's text.
  bool markup = false;
  // The command line that writes the text into a pager, for the refusal of
  // a terminal too small ("tildeshow notes.txt | less").
  std::string readAnyway = "tildeshow FILE | less";
};

// The exit status of the viewer (kInterruptedStatus after Ctrl+C). A
// terminal too small is a UsageError. `book` reads the other documents of
// the book the image is the contents of (none: no book): a command that
// names one of its parts shows it in place.
int showDocument(const DocumentImage& image, const ViewSettings& settings,
                 const BookReader& book = {});

// The character set of the locale (LC_ALL, LC_CTYPE, LANG).
Charset localeCharset();

// The viewer's refusal of an unusable screen, run on the machine in mode 1;
// returns what the viewer wrote as plain text (its bell included) and its
// exit code.
struct Refusal {
  std::string text;
  int exitCode = 0;
};
Refusal refuseScreen(const DocumentImage& image);

}  // namespace tildeshow
