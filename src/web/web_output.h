#pragma once
// What the browser host does with the viewer's output that a PC would send to
// a file, a printer or a program: shared by the page and by the tests' own
// run of the viewer, so both show the same screens.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc_services.h"

namespace tildeshow::web {

enum class OutputKind : uint8_t {
  download,  // a file: the browser saves it under its name
  print,     // LPT1 to LPT3, PRN: the browser's print view of the text
  discard,   // NUL; CON, AUX, COM1 to COM4: a device a page has nothing behind
  refused,   // no name a file can have
};

// The kind of a name typed at the write prompt. DOS finds its devices by the
// name alone, whatever the folder or extension: "c:\lpt1.txt" is the printer.
// CON is the screen, which the viewer draws over as soon as it has written;
// AUX and COM1 to COM4 are serial ports, which a page has none of.
OutputKind outputKindOf(std::string_view dosName);

// The name a download is saved under: the last part of a DOS path, its
// bytes read as the screen shows them (code page 437, in UTF-8) with the
// control bytes left out; a name with nothing else in it is saved as
// kUnnamedDownload.
std::string downloadNameOf(std::string_view dosName);
inline constexpr std::string_view kUnnamedDownload = "document.txt";

// A page cannot start a command interpreter. In its place the screen, which
// the viewer has just cleared, shows the command and says why it did not run;
// the viewer's continue message and key wait follow as after any command.
void showRefusedCommand(PcServices& pc, std::span<const uint8_t> tailText);

inline constexpr std::string_view kCommandsDoNotRun = "Commands do not run in a web page.";

}  // namespace tildeshow::web
