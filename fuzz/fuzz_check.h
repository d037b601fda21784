#pragma once
// What every fuzzer shares: a broken invariant ends the run (the fuzzer keeps
// the input), and each fuzzer's check is a named function, so that the
// regression tests run the same check on the inputs the fuzzers found.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tildeshow::fuzz {

struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

#ifdef TILDESHOW_FUZZ_REGRESSION
[[noreturn]] inline void fail(const char* what) {
  throw InvariantBroken(what);
}
#else
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
#endif

int checkImageReader(const uint8_t* data, std::size_t size);
int checkViewer(const uint8_t* data, std::size_t size);
int checkKeyDecoder(const uint8_t* data, std::size_t size);
int checkMake(const uint8_t* data, std::size_t size);

}  // namespace tildeshow::fuzz

// The libFuzzer entry point of one fuzzer; none in the regression tests,
// which hold all four checks in one binary.
#ifdef TILDESHOW_FUZZ_REGRESSION
#define TILDESHOW_FUZZ_ENTRY(check)
#else
#define TILDESHOW_FUZZ_ENTRY(check)                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return tildeshow::fuzz::check(data, size);                              \
  }
#endif
