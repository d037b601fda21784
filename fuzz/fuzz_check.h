#pragma once
// What every fuzzer shares: a broken invariant ends the run (the fuzzer keeps
// the input), and each fuzzer's check is a named function in a library of
// its own, so that the regression tests run the same checks on the inputs
// the fuzzers found.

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

// The regression tests catch it and name the input; a fuzzer's entry point
// aborts on it, which is what libFuzzer keeps an input for.
[[noreturn]] inline void fail(const std::string& what) {
  throw InvariantBroken(what);
}

int checkImageReader(const uint8_t* data, std::size_t size);
int checkViewer(const uint8_t* data, std::size_t size);
int checkKeyDecoder(const uint8_t* data, std::size_t size);
int checkMake(const uint8_t* data, std::size_t size);

}  // namespace tildeshow::fuzz

// The libFuzzer entry point of one fuzzer; none in the library of checks
// (built with TILDESHOW_FUZZ_CHECKS), which holds all four.
#ifdef TILDESHOW_FUZZ_CHECKS
#define TILDESHOW_FUZZ_ENTRY(check)
#else
#define TILDESHOW_FUZZ_ENTRY(check)                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    try {                                                                   \
      return tildeshow::fuzz::check(data, size);                            \
    } catch (const tildeshow::fuzz::InvariantBroken& broken) {              \
      std::fprintf(stderr, "invariant broken: %s\n", broken.what());        \
      std::abort();                                                         \
    }                                                                       \
  }
#endif
