#pragma once
// The fixture of the tests that run tildeshow's commands as the built
// binary, in a folder of the test's own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "image/image_layout.h"
#include "support/binary_folder.h"

namespace tildeshow::test {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class MakeCommand : public BinaryInFolder {
 protected:
  // Runs tildeshow with the arguments (already quoted as needed) in the folder.
  RunResult run(const std::string& arguments, const std::string& input = "") {
    namespace fs = std::filesystem;
    const fs::path in = dir_ / ".stdin", out = dir_ / ".stdout", err = dir_ / ".stderr";
    writeText(in, input);
    const std::string command = "cd " + quote(dir_.string()) + " && " + quote(binary_) + " " +
                                arguments + " <" + quote(in.string()) + " >" + quote(out.string()) +
                                " 2>" + quote(err.string());
    const int raw = std::system(command.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
    fs::remove(in), fs::remove(out), fs::remove(err);
    return result;
  }

  DocumentImage image(const std::string& name) {
    auto read = DocumentImage::read(readBytes(dir_ / name));
    EXPECT_TRUE(read.image) << read.error;
    return std::move(*read.image);
  }

  // The files in the folder, so a refusal can be seen to leave nothing behind.
  std::vector<std::string> files() { return namesIn(dir_); }
};

inline std::string titleOf(const DocumentImage& image) {
  const auto cells = image.bytes(layout::kTitleBuffer.address, layout::kTitleBuffer.size);
  return {cells.begin(), cells.end()};
}

}  // namespace tildeshow::test
