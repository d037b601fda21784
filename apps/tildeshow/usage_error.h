#pragma once
// The one kind of failure the command line and the viewer-only program
// report: a line on standard error.

#include <stdexcept>

namespace tildeshow::cli {

// Bad input from outside: main prints "tildeshow: <what>" on standard error
// and exits with status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tildeshow::cli
