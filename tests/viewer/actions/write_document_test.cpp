// The T command on the emulated PC: the prompt, and the file the host writes
// in the scenario's folder.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& p, std::string_view s) {
  std::ofstream(p, std::ios::binary) << s;
}

std::string textOf(const Scenario& s) {
  const auto text = s.image().text();
  return {text.begin(), text.end()};
}

// Lines with markup and a character beyond ASCII, as stored.
std::vector<std::string> document() {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i) + " ~1red~7 \xB1");
  return lines;
}

using key::writeKeys;

TEST(WriteDocument, WritesTheStoredTextByteForByteAndRedrawsThePage) {
  Scenario s(document());
  s.keys({key::pgDn}).keys(writeKeys("out.txt")).run();
  const std::string text = textOf(s);
  EXPECT_EQ(text.size(), s.image().textLength());
  EXPECT_EQ(contents(s.folder() / "out.txt"), text);
  EXPECT_NE(text.find("~1red~7 \xB1\r\n"), std::string::npos);
  // The page where it was, without a trace of the prompt.
  EXPECT_EQ(s.state().topLine, 23);
  EXPECT_EQ(s.rowText(1).substr(0, 8), "line 23 ");
  EXPECT_EQ(s.rowText(5).substr(0, 8), "line 27 ");
}

TEST(WriteDocument, ThePromptAndTheStatusLineWhileTheFieldIsEdited) {
  Scenario s(document());
  s.keys(writeKeys("a.txt")).keys({key::ch('t'), key::esc}).run();
  // Frames: 0 the first T, then one read per key of the first prompt; the
  // second T; the Esc read with the field showing the last name.
  const std::vector<Frame>& frames = s.frames();
  ASSERT_GE(frames.size(), 10u);
  const Frame& before = frames[0];
  const Frame& prompt = frames[frames.size() - 2];
  EXPECT_EQ(frameRowText(prompt, 1), "");
  EXPECT_EQ(frameRowText(prompt, 2), "  If you want to write to a file enter the file name.");
  EXPECT_EQ(frameRowText(prompt, 3), "  If you want to print the file enter LPT1 or LPT2");
  EXPECT_EQ(frameRowText(prompt, 4), "");
  EXPECT_EQ(frameRowText(prompt, 5).substr(0, 14), "  ENTER: a.txt");
  EXPECT_EQ(frameRowText(prompt, 24), frameRowText(before, 24));
  EXPECT_TRUE(screenIs(prompt.cells, R"(
                                 Test document

  If you want to write to a file enter the file name.
  If you want to print the file enter LPT1 or LPT2

  ENTER: a.txt


















Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001
)"));
  EXPECT_EQ(contents(s.folder() / "a.txt"), textOf(s));
  // Esc wrote nothing and emptied the field.
  EXPECT_EQ(s.state().fileNameField.text(), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(s.folder()), fs::directory_iterator()), 1);
}

TEST(WriteDocument, AnExistingFileIsReplacedByTheText) {
  Scenario s(document());
  const std::string old(5000, 'o');  // longer than the text: nothing of it may stay
  put(s.folder() / "doc.txt", old);
  s.keys(writeKeys("doc.txt")).run();
  EXPECT_EQ(contents(s.folder() / "doc.txt"), textOf(s));
}

TEST(WriteDocument, ANameRefusedByCreateAndOpenWritesNothingAndKeepsTheName) {
  Scenario s(document());
  s.keys({key::pgDn, key::right}).keys(writeKeys("no/such/folder/x.txt")).run();
  EXPECT_TRUE(fs::is_empty(s.folder()));
  EXPECT_EQ(s.state().fileNameField.text(), "no/such/folder/x.txt");
  EXPECT_EQ(s.state().topLine, 23);
  EXPECT_EQ(s.state().columnOffset, 20);
  EXPECT_EQ(s.rowText(1), "");  // line 23 has no 21st character
}

TEST(WriteDocument, AnEmptyNameIsRefusedQuietly) {
  Scenario s(document());
  s.keys({key::ch('t'), key::enter}).run();
  EXPECT_TRUE(fs::is_empty(s.folder()));
  EXPECT_EQ(s.rowText(1).substr(0, 7), "line 0 ");
}

// A file size limit in a child makes the write stop short: the old file must
// come through whole and no temporary file may stay.
TEST(WriteDocument, AWriteThatFailsLeavesTheOldFileWhole) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    {
      Scenario s(document());
      const std::string old = "the old file\n";
      put(s.folder() / "keep.txt", old);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64, 64};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      s.keys(writeKeys("keep.txt")).run();
      if (textOf(s).size() <= 64) code = 2;
      if (contents(s.folder() / "keep.txt") != old) code = 3;
      if (std::distance(fs::directory_iterator(s.folder()), fs::directory_iterator()) != 1)
        code = 4;
      if (s.rowText(1).substr(0, 7) != "line 0 ") code = 5;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: text too short to fail, 3: old file changed, 4: a file left over, 5: page not back";
}

// Where the create is refused but the file opens (a folder that takes no new
// file), the text goes over the file in place and the file ends with it: no
// tail of the longer old file stays. Root writes into read-only folders, so
// the child gives root up first.
TEST(WriteDocument, WhenCreateIsRefusedTheOpenWritesTheFileInPlace) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The user given up must reach the scenario's folder, which a TMPDIR
    // of root's own (pam_tmpdir's /tmp/user/0) would hide.
    ::setenv("TMPDIR", "/tmp", 1);
    int code = 0;
    {
      Scenario s(document());
      const std::string folder = s.folder().string();
      if (::write(pipeEnds[1], folder.data(), folder.size()) < 0) ::_exit(9);
      ::close(pipeEnds[1]);
      const std::string old(8000, 'o');
      put(s.folder() / "data.txt", old);
      fs::permissions(s.folder() / "data.txt", fs::perms(0666));
      fs::permissions(s.folder(), fs::perms(0555));
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(8);
      s.keys(writeKeys("data.txt")).run();
      const std::string text = textOf(s);
      if (text.size() >= old.size()) code = 3;
      if (contents(s.folder() / "data.txt") != text) code = 2;
    }
    ::_exit(code);
  }
  ::close(pipeEnds[1]);
  std::string folder;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) folder.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::error_code ec;
  if (!folder.empty()) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: the file does not hold exactly the text, 3: the old file is not longer";
}

}  // namespace
}  // namespace tildeshow::test
