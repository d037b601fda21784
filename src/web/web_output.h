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
  print,     // LPT1, LPT2, PRN: the browser's print view of the text
  discard,   // NUL
  refused,   // no name a file can have
};

// The kind of a name typed at the write prompt. DOS finds its devices by the
// name alone, whatever the folder or extension: "c:\lpt1.txt" is the printer.
OutputKind outputKindOf(std::string_view dosName);

// The name a download is saved under: the last part of a DOS path.
std::string downloadNameOf(std::string_view dosName);

// A page cannot start a command interpreter. In its place the screen, which
// the viewer has just cleared, shows the command and says why it did not run;
// the viewer's continue message and key wait follow as after any command.
void showRefusedCommand(PcServices& pc, std::span<const uint8_t> tailText);

inline constexpr std::string_view kCommandsDoNotRun = "Commands do not run in a web page.";

}  // namespace tildeshow::web
