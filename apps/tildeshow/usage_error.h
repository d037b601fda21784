#pragma once
// The one kind of failure the command line and the viewer-only program
// report: a line on standard error.

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/visible_text.h"

namespace tildeshow::cli {

// Bad input from outside: main prints "tildeshow: <what>" on standard error
// and exits with status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "tildeshow: <what>" on standard error. What a message quotes from outside
// (a file's name, a value given, a terminal's name) shows as visible
// escapes, so the line cannot act on the terminal that shows it.
inline void printError(std::string_view what) {
  std::fprintf(stderr, "tildeshow: %s\n", visibleText(what).c_str());
}

}  // namespace tildeshow::cli
