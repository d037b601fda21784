#pragma once
// The tests that run the built tildeshow binary: the binary ctest names in
// TILDESHOW_BINARY and a scratch folder of the test's own; and the small
// file helpers they, and the tests that look into a folder, share.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tildeshow::test {

// A file's bytes; empty where it cannot be read.
std::string readText(const std::filesystem::path& path);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);

void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// In a child just forked: runs the binary with the arguments (argv[0] the
// binary), or ends with status 121 where it cannot.
[[noreturn]] void execBinary(const std::string& binary, const std::vector<std::string>& arguments);

// The names in a folder, sorted, so a test can see what a run left behind.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// Skips the test where TILDESHOW_BINARY is not set; makes a fresh folder
// under /tmp for each test and removes it afterwards.
class BinaryInFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string binary_;
  std::filesystem::path dir_;
};

}  // namespace tildeshow::test
