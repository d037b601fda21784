// The inputs the fuzzers once failed on, run through the same checks (the
// fuzzers' library of checks): a broken invariant throws, and is named here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_check.h"

namespace tildeshow::fuzz {
namespace {

struct Fuzzer {
  const char* folder;
  int (*check)(const uint8_t*, std::size_t);
  friend void PrintTo(const Fuzzer& f, std::ostream* os) { *os << f.folder; }
};

class FuzzRegression : public testing::TestWithParam<Fuzzer> {};

TEST_P(FuzzRegression, SavedInputsKeepEveryInvariant) {
  const auto folder = std::filesystem::path(__FILE__).parent_path() / "inputs" / GetParam().folder;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) inputs.push_back(entry);
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << input;
    try {
      GetParam().check(bytes.data(), bytes.size());
    } catch (const InvariantBroken& broken) {
      ADD_FAILURE() << input.filename() << ": " << broken.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzzers, FuzzRegression,
                         testing::Values(Fuzzer{"image_reader", checkImageReader},
                                         Fuzzer{"viewer", checkViewer}, Fuzzer{"make", checkMake}),
                         [](const auto& param) { return std::string(param.param.folder); });

}  // namespace
}  // namespace tildeshow::fuzz
