// Writing the document over the very image file being shown: the viewer
// keeps the bytes it read from the file in memory, so the screen and every
// page it shows afterwards stay those of the image, and a write the disk
// refuses leaves the image file whole.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_folder.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

// Colours, a title and status text from the markup, a label: a page whose
// look depends on the image's bytes.
std::vector<std::string> document() {
  std::vector<std::string> lines = {"~4E~/H{Own file}~/F{Reading it}opening in colour",
                                    "~#1 a label, ~1Fblue ~70grey"};
  for (int i = 0; i < 50; ++i) lines.push_back("line " + std::to_string(i) + " \xB0\xB1\xB2");
  return lines;
}

using key::writeKeys;

// Keys that bring up what the viewer had not drawn before the write: the
// last page, a line found from the first page, the first page again.
std::vector<KeyEvent> laterPages() {
  return key::join(
      {{key::end, key::home, key::ch('f')}, key::text("line 37"), {key::enter}, {key::home}});
}

// The frames a viewer of the untouched image shows for the keys after
// `before` (the keys the write's run had before its write).
std::vector<Frame> untouchedViewing(const std::vector<uint8_t>& image,
                                    const std::vector<KeyEvent>& before) {
  Scenario s(image);
  s.keys(before).keys(laterPages()).run();
  std::vector<Frame> frames = s.frames();
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(before.size()));
  return frames;
}

// The keys after the write, and the frame of the key read after each.
void expectSameScreens(const std::vector<Frame>& got, const std::vector<Frame>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].cells, expected[i].cells) << "key read " << i << " after the write";
}

TEST(DataLoss, WritingOverTheImageBeingShownLeavesTheScreenAndTheImageAsTheyWere) {
  const std::vector<uint8_t> image = imageOf(document());
  // The viewer shows the image file of its folder, as read from the disk.
  Scenario s(std::vector<uint8_t>{});
  writeBytes(s.folder() / "doc.exe", image);
  const std::vector<KeyEvent> write = writeKeys("doc.exe");
  s.imageFile("doc.exe").keys({key::pgDn}).keys(write).keys(laterPages()).run();

  const std::vector<Frame>& frames = s.frames();
  // The reads: PgDn, T, the prompt's keys, then the later pages' keys.
  const std::size_t afterWrite = 1 + write.size();
  ASSERT_GT(frames.size(), afterWrite);
  const Frame& beforeWrite = frames[1];
  EXPECT_EQ(frames[afterWrite].cells, beforeWrite.cells);
  EXPECT_EQ(frames[afterWrite].cursor, beforeWrite.cursor);
  // What it shows from then on is what a viewer of the untouched image shows.
  expectSameScreens(
      std::vector<Frame>(frames.begin() + static_cast<std::ptrdiff_t>(afterWrite), frames.end()),
      untouchedViewing(image, {key::pgDn}));
  // Home redraws from the text in memory: the first page as at start-up.
  EXPECT_EQ(frames.back().cells, frames[0].cells);
  EXPECT_EQ(s.image().strayReads(), 0u);
  // The file on disk now holds the document text, as the write command writes it.
  const auto text = s.image().text();
  EXPECT_EQ(readBytes(s.folder() / "doc.exe"), std::vector<uint8_t>(text.begin(), text.end()));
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
      const std::vector<Frame> expected = untouchedViewing(image, {key::pgDn});
      Scenario s(std::vector<uint8_t>{});
      writeBytes(s.folder() / "doc.exe", image);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{256, 256};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const std::vector<KeyEvent> write = writeKeys("doc.exe");
      s.imageFile("doc.exe").keys({key::pgDn}).keys(write).keys(laterPages()).run();
      const std::vector<Frame>& frames = s.frames();
      const std::size_t afterWrite = 1 + write.size();
      if (s.image().textLength() <= 256) code = 2;
      if (readBytes(s.folder() / "doc.exe") != image) code = 3;
      if (namesIn(s.folder()) != std::vector<std::string>{"doc.exe"}) code = 4;
      if (frames.size() <= afterWrite || frames[afterWrite].cells != frames[1].cells) code = 5;
      for (std::size_t i = afterWrite; code == 0 && i < frames.size(); ++i)
        if (i - afterWrite >= expected.size() || frames[i].cells != expected[i - afterWrite].cells)
          code = 6;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: text too short to fail, 3: image file changed, 4: another file left, 5: page not "
         "back, 6: later pages not those of the image";
}

}  // namespace
}  // namespace tildeshow::test
