// The host's files and printer devices, driven directly.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/files.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;

std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& p, std::string_view s) {
  std::ofstream(p, std::ios::binary) << s;
}

// Everything in the folder but the names given: no temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tildeshow-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
  }
  // Writes the text in one call through a fresh PosixFiles and closes it.
  bool writeThrough(PosixFiles& files, std::string_view name, std::string_view text,
                    bool useOpen = false) {
    auto handle = useOpen ? files.open(name) : files.create(name);
    if (!handle) return false;
    files.write(*handle, bytesOf(text));
    files.close(*handle);
    return true;
  }
  fs::path folder;
};

TEST_F(PosixFilesTest, CreateWritesANewFileRelativeToTheFolder) {
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "out.txt", "line one\r\nline two\r\n"));
  EXPECT_EQ(contents(folder / "out.txt"), "line one\r\nline two\r\n");
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.txt"});
}

TEST_F(PosixFilesTest, CreateReplacesAnExistingFileAndKeepsItsPermissions) {
  put(folder / "old.txt", "a much longer old content that must disappear entirely");
  fs::permissions(folder / "old.txt", fs::perms(0640));
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "old.txt", "new"));
  EXPECT_EQ(contents(folder / "old.txt"), "new");
  EXPECT_EQ(fs::status(folder / "old.txt").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"old.txt"});
}

TEST_F(PosixFilesTest, TheOldFileStaysUntilTheReplacementIsClosed) {
  put(folder / "doc.txt", "old");
  PosixFiles files(folder);
  auto handle = files.create("doc.txt");
  ASSERT_TRUE(handle);
  EXPECT_EQ(files.write(*handle, bytesOf("new text")), 8u);
  EXPECT_EQ(contents(folder / "doc.txt"), "old");
  files.close(*handle);
  EXPECT_EQ(contents(folder / "doc.txt"), "new text");
}

TEST_F(PosixFilesTest, AReplacementNeverClosedLeavesTheOldFile) {
  put(folder / "doc.txt", "old");
  {
    PosixFiles files(folder);
    auto handle = files.create("doc.txt");
    ASSERT_TRUE(handle);
    files.write(*handle, bytesOf("new"));
  }
  EXPECT_EQ(contents(folder / "doc.txt"), "old");
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"doc.txt"});
}

// A file size limit in a child process makes the write stop short on purpose.
TEST_F(PosixFilesTest, AWriteThatStopsShortLeavesTheOldFileWhole) {
  const std::string old = "the old file, which must survive a failed replacement\n";
  put(folder / "keep.txt", old);
  const std::string text(4096, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    PosixFiles files(folder);
    auto handle = files.create("keep.txt");
    if (!handle) ::_exit(3);
    const std::size_t stored = files.write(*handle, bytesOf(text));
    files.close(*handle);
    ::_exit(stored == 100 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see a short write";
  EXPECT_EQ(contents(folder / "keep.txt"), old);
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"keep.txt"});
}

TEST_F(PosixFilesTest, ReplacingThroughASymbolicLinkWritesItsTarget) {
  put(folder / "real.txt", "old");
  fs::create_symlink("real.txt", folder / "link.txt");
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "link.txt", "new"));
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(contents(folder / "real.txt"), "new");
}

TEST_F(PosixFilesTest, OpenWritesOverTheBeginningWithoutShortening) {
  put(folder / "data.bin", "0123456789");
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "data.bin", "abc", /*useOpen=*/true));
  EXPECT_EQ(contents(folder / "data.bin"), "abc3456789");
}

// A folder that cannot take a new file refuses the create (no temporary can
// be made) while the file itself still opens for writing. Root writes into
// read-only folders, so the check runs in a child that gives root up.
TEST_F(PosixFilesTest, AReadOnlyFolderRefusesCreateButNotOpen) {
  put(folder / "existing.txt", "0123456789");
  fs::permissions(folder / "existing.txt", fs::perms(0666));
  fs::permissions(folder, fs::perms(0555));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
    PosixFiles files(folder);
    if (files.create("existing.txt")) ::_exit(3);
    if (files.create("new.txt")) ::_exit(4);
    auto handle = files.open("existing.txt");
    if (!handle) ::_exit(5);
    files.write(*handle, bytesOf("abc"));
    files.close(*handle);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: create of the old name, 4: of a new name, 5: open";
  EXPECT_EQ(contents(folder / "existing.txt"), "abc3456789");
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"existing.txt"});
}

TEST_F(PosixFilesTest, NamesRefusedByBothCreateAndOpen) {
  fs::create_directory(folder / "sub");
  PosixFiles files(folder);
  for (std::string_view name : {"", "missing/dir/file.txt", "sub"}) {
    EXPECT_FALSE(files.create(name)) << '"' << name << '"';
    EXPECT_FALSE(files.open(name)) << '"' << name << '"';
  }
  EXPECT_FALSE(files.open("not-there.txt"));
  EXPECT_FALSE(fs::exists(folder / "not-there.txt"));
}

TEST_F(PosixFilesTest, NulDiscardsEverything) {
  PosixFiles files(folder);
  for (std::string_view name : {"NUL", "nul", "Nul:"}) {
    auto handle = files.create(name);
    ASSERT_TRUE(handle) << name;
    EXPECT_EQ(files.write(*handle, bytesOf("discarded")), 9u);
    files.close(*handle);
  }
  EXPECT_TRUE(namesIn(folder).empty());
}

// The printers pipe to a command run without a shell: `tee FILE` shows what
// arrived. The shell's quoting characters reach tee as they stand.
TEST_F(PosixFilesTest, PrinterDevicesPipeToTheirCommands) {
  const fs::path first = folder / "lpt1.out";
  const fs::path second = folder / "lpt2.out";
  PosixFiles files(folder / "elsewhere",
                   PrinterCommands{"tee  " + first.string(), "tee " + second.string()});
  struct Case {
    std::string_view name;
    const fs::path* output;
  };
  for (const Case& c : {Case{"LPT1", &first}, Case{"prn:", &first}, Case{"lpt2:", &second},
                        Case{"Lpt2", &second}, Case{"PRN", &first}}) {
    const std::string text = "printed via " + std::string(c.name) + "\r\n~B ~~ \"$HOME\"\r\n";
    ASSERT_TRUE(writeThrough(files, c.name, text)) << c.name;
    EXPECT_EQ(contents(*c.output), text) << c.name;
  }
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

TEST_F(PosixFilesTest, APrinterReachedThroughOpenAlsoPrints) {
  const fs::path out = folder / "printed";
  PosixFiles files(folder, PrinterCommands{"tee " + out.string(), ""});
  ASSERT_TRUE(writeThrough(files, "lpt1", "text", /*useOpen=*/true));
  EXPECT_EQ(contents(out), "text");
}

TEST_F(PosixFilesTest, APrinterCommandThatCannotStartRefusesTheCreate) {
  PosixFiles files(folder, PrinterCommands{"/nonexistent/printer-command", "no-such-command-here"});
  EXPECT_FALSE(files.create("LPT1"));
  EXPECT_FALSE(files.create("LPT2"));
}

// A print command that reads nothing and ends: the write falls short, and the
// program is not killed by SIGPIPE.
TEST_F(PosixFilesTest, APrinterThatGoesAwayStopsTheWriteQuietly) {
  PosixFiles files(folder, PrinterCommands{"true", ""});
  auto handle = files.create("LPT1");
  ASSERT_TRUE(handle);
  const std::string big(1 << 20, 'p');
  EXPECT_LT(files.write(*handle, bytesOf(big)), big.size());
  files.close(*handle);
}

TEST(PrinterCommands, ComeFromTheEnvironment) {
  ::setenv("TILDESHOW_LPT1", "tee /tmp/one", 1);
  ::unsetenv("TILDESHOW_LPT2");
  const PrinterCommands commands = PrinterCommands::fromEnvironment();
  EXPECT_EQ(commands.lpt1, "tee /tmp/one");
  EXPECT_EQ(commands.lpt2, "");
  ::unsetenv("TILDESHOW_LPT1");
}

}  // namespace
}  // namespace tildeshow
