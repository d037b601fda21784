#pragma once
// File and device names as the viewer's write prompt hands them to DOS, and
// the rules every host applies to them before writing: trailing spaces are
// no part of a name, LPT1, LPT2 and PRN (PRN is LPT1) are the printers and
// NUL discards, each in any case with an optional trailing colon.

#include <string>
#include <string_view>

namespace tildeshow {

enum class DosDevice { none, lpt1, lpt2, nul };

// The name DOS reads from what was typed: without its trailing spaces.
std::string dosName(std::string_view typed);
// The printer or NUL a name stands for.
DosDevice dosDeviceOf(std::string_view name);

// Whether Windows takes a name for a device rather than a file: the
// reserved names (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$ and
// the superscript COM and LPT ports, any case, in the last part of a path,
// before any extension or trailing dots and spaces) and the device
// namespaces \\.\ and \\?\. Written as a file, such a name would reach the
// device.
bool windowsDeviceName(std::string_view name);

}  // namespace tildeshow
