// Writing the document over the very image file being shown: the viewer
// keeps its bytes in memory, so the screen and what it reads stay as they
// were, and a write the disk refuses leaves the image file whole.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Colours, a title and status text from the markup, a label: a page whose
// look depends on the image's bytes.
std::vector<std::string> document() {
  std::vector<std::string> lines = {"~4E~/H{Own file}~/F{Reading it}opening in colour",
                                    "~#1 a label, ~1Fblue ~70grey"};
  for (int i = 0; i < 50; ++i) lines.push_back("line " + std::to_string(i) + " \xB0\xB1\xB2");
  return lines;
}

using key::writeKeys;

TEST(DataLoss, WritingOverTheImageBeingShownLeavesTheScreenAndTheImageAsTheyWere) {
  const std::vector<uint8_t> image = imageOf(document());
  Scenario s(image);
  put(s.folder() / "doc.exe", image);
  s.keys({key::pgDn}).keys(writeKeys("doc.exe")).keys({key::home}).run();

  const std::vector<Frame>& frames = s.frames();
  // The reads: PgDn, T, the prompt's keys, the key after the write, Home,
  // and the last one that found the script ended.
  ASSERT_GE(frames.size(), 4u);
  const Frame& beforeWrite = frames[1];
  const Frame& afterWrite = frames[frames.size() - 2];
  EXPECT_EQ(afterWrite.cells, beforeWrite.cells);
  EXPECT_EQ(afterWrite.cursor.row, beforeWrite.cursor.row);
  EXPECT_EQ(afterWrite.cursor.column, beforeWrite.cursor.column);
  EXPECT_EQ(s.image().fileBytes(), image);
  // Home redraws from the text in memory: the first page as at start-up.
  EXPECT_EQ(s.frames().back().cells, frames[0].cells);
  EXPECT_EQ(s.image().strayReads(), 0u);
  // The file on disk now holds the document text, as the write command writes it.
  const auto text = s.image().text();
  EXPECT_EQ(bytesOf(s.folder() / "doc.exe"), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(namesIn(s.folder()), std::vector<std::string>{"doc.exe"});
}

// The disk takes only a few bytes (a file size limit in a child): the image
// file stays byte for byte what it was, no temporary file stays beside it,
// and the viewer goes on showing the page.
TEST(DataLoss, ARefusedWriteOverTheImageBeingShownKeepsTheImageFileWhole) {
  const std::vector<uint8_t> image = imageOf(document());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    {
      Scenario s(image);
      put(s.folder() / "doc.exe", image);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{256, 256};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      s.keys({key::pgDn}).keys(writeKeys("doc.exe")).run();
      if (s.image().textLength() <= 256) code = 2;
      if (bytesOf(s.folder() / "doc.exe") != image) code = 3;
      if (namesIn(s.folder()) != std::vector<std::string>{"doc.exe"}) code = 4;
      if (s.frames().size() < 3 || s.frames().back().cells != s.frames()[1].cells) code = 5;
      if (s.image().fileBytes() != image) code = 6;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: text too short to fail, 3: image file changed, 4: another file left, 5: page not "
         "back, 6: image in memory changed";
}

}  // namespace
}  // namespace tildeshow::test
