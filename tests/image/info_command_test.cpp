// tildeshow info through the built binary: what it prints for a good image,
// its notes, and the one line and status 2 for a refused file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_fixture.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class InfoCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("TILDESHOW_BINARY");
    if (!binary) GTEST_SKIP() << "TILDESHOW_BINARY is not set (ctest sets it)";
    binary_ = binary;
    dir_ = fs::temp_directory_path() / ("tildeshow-info-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  CommandRun info(const fs::path& file) {
    const std::string command = "'" + binary_ + "' info '" + file.string() + "' >'" +
                                (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    CommandRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir_ / "out");
    run.err = slurp(dir_ / "err");
    return run;
  }
  std::string binary_;
  fs::path dir_;
};

TEST_F(InfoCommand, DescribesAGoodImage) {
  ImageBuild image = build(bytesOf("first\r\nsecond \xB1\r\nthird\r\n"), "Info \xDB title");
  ASSERT_EQ(image.error, "");
  std::vector<uint8_t> bytes = image.bytes;
  bytes.push_back('!');  // one byte after the LineTable: a note, not a refusal
  const CommandRun run = info(write("doc.exe", bytes));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& line : {
           std::string("title:          Info \u2588 title\n"),
           std::string("lines:          3\n"),
           std::string("text length:    24 bytes\n"),
           "image size:     " + std::to_string(image.bytes.size() - 64) + " bytes",
           "file size:      " + std::to_string(bytes.size()) + " bytes\n",
           "room left:      " + std::to_string(0x10000 - 0x1768 - 24 - 8) + " bytes",
           std::string("  enter the name of the file from the DOS prompt.\n"),
           std::string("  1 byte after the end of the LineTable"),
           std::string("checks passed\n"),
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\n" << run.out;
}

TEST_F(InfoCommand, RefusedFileIsOneLineAndStatus2) {
  ImageBuild image = build(bytesOf("a\r\nb\r\n"), "t");
  ASSERT_EQ(image.error, "");
  std::vector<uint8_t> bytes = image.bytes;
  bytes[0x08] = 3;  // header size
  const CommandRun run = info(write("bad.exe", bytes));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tildeshow: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("header size at file offset 0x08"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

  const CommandRun missing = info(dir_ / "no-such-file");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

}  // namespace
}  // namespace tildeshow::test
