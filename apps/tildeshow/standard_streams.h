#pragma once
// Included first in every file of the tildeshow program (cmake/programs.cmake).
// libstdc++'s <iostream>, which CLI11's headers include, gives each file
// that includes it a static ios_base::Init, and the first one makes the
// eight standard streams and the whole classic locale before main: some
// 50 K instructions and 150 KiB of pages at every start, for streams that
// only the command line's help and its errors write to. Here the streams
// are declared as <iostream> declares them, its include guard set so that
// it is not read, and standardStreams() makes them before the command line
// is built. With another standard library this does nothing.

#include <istream>
#include <ostream>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
namespace std {
extern istream cin;
extern ostream cout;
extern ostream cerr;
extern ostream clog;
extern wistream wcin;
extern wostream wcout;
extern wostream wcerr;
extern wostream wclog;
}  // namespace std
#endif

namespace tildeshow::cli {

// Makes the standard streams, once: before anything writes to them.
inline void standardStreams() {
  static const std::ios_base::Init streams;
}

}  // namespace tildeshow::cli
