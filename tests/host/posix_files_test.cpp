// The host's files and printer devices, driven directly.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "host/files.h"
#include "support/file_state.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;

// The span borrows the characters of s and copies nothing, so the text must outlive the write that
// uses it.
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Binary mode keeps CR LF pairs as they stand. A file that cannot be opened gives an empty string,
// just as an empty file does, so comparing with an empty string does not prove that the file
// exists.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& p, std::string_view s) {
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // put returns and a later open or a forked child sees them.
  std::ofstream(p, std::ios::binary) << s;
}

// Everything in the folder but the names given: no temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // A directory_iterator gives its entries in no fixed order; sorted, the list can be compared
  // with an expected one. Names starting with a dot are in it too.
  std::sort(names.begin(), names.end());
  return names;
}

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/tildeshow-files-XXXXXX";
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
    // folder path.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Some tests leave the folder at 0555, and a user other than root cannot delete entries from
    // it then. The owner's bits are added back before remove_all, and errors go into ec instead of
    // being thrown.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
  }
  // Writes the text in one call through a fresh PosixFiles and closes it.
  bool writeThrough(PosixFiles& files, std::string_view name, std::string_view text,
                    bool useOpen = false) {
    auto handle = useOpen ? files.open(name) : files.create(name);
    if (!handle) return false;
    // The count is dropped, so a true result means only that a handle was given. Callers find out
    // what was stored by reading the file after the close.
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
  // The full listing would also show a temporary file, a hidden one included.
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.txt"});
}

TEST_F(PosixFilesTest, CreateReplacesAnExistingFileAndKeepsItsPermissions) {
  // Longer than the new text, so that any old bytes left behind would show in the comparison.
  put(folder / "old.txt", "a much longer old content that must disappear entirely");
  // 0640 is not what a new file gets under the common umask 022, which is 0644, so a replacement
  // made with default permissions would fail the check below.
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
  // This read stands between write and close on purpose: all eight new bytes have been accepted,
  // yet the name must still give the old text until close has run.
  EXPECT_EQ(contents(folder / "doc.txt"), "old");
  files.close(*handle);
  EXPECT_EQ(contents(folder / "doc.txt"), "new text");
}

TEST_F(PosixFilesTest, AReplacementNeverClosedLeavesTheOldFile) {
  put(folder / "doc.txt", "old");
  {
    // The inner scope destroys files while the handle is still open. The checks after it therefore
    // see what the destructor leaves: the old text, and no second name in the folder.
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
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends a process by default. With the signal
    // ignored the write reports a short count instead, and the child lives to check it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both 100 bytes, so 100 of the 4096 bytes fit, and the child
    // counts only that exact number as success. The limit lasts as long as the process, which is
    // why a child takes it on.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    PosixFiles files(folder);
    auto handle = files.create("keep.txt");
    // _exit ends the child without running gtest's teardown or flushing output buffers copied from
    // the parent. Status 3 means no handle, and 4 a count other than 100.
    if (!handle) ::_exit(3);
    const std::size_t stored = files.write(*handle, bytesOf(text));
    // Close is called after the short write too, so the parent's checks show that close does not
    // put the 100 stored bytes in place of the old file.
    files.close(*handle);
    ::_exit(stored == 100 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only for a child that ended by itself, so one killed by a signal
  // must stop the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see a short write";
  EXPECT_EQ(contents(folder / "keep.txt"), old);
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"keep.txt"});
}

TEST_F(PosixFilesTest, ReplacingThroughASymbolicLinkWritesItsTarget) {
  put(folder / "real.txt", "old");
  // The target is relative, so it is looked up from the folder that holds the link and not from
  // the working directory.
  fs::create_symlink("real.txt", folder / "link.txt");
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "link.txt", "new"));
  // Moving a new file onto link.txt would replace the link itself. The link has to survive, and
  // the new text has to arrive in real.txt.
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(contents(folder / "real.txt"), "new");
}

// DOS's open leaves the rest of a longer file; here the file ends with the
// text, so the old tail never stays behind the new text.
TEST_F(PosixFilesTest, OpenWritesInPlaceAndTheFileEndsWithTheText) {
  // Ten old bytes against three new ones: without shortening, the file would read abc3456789.
  put(folder / "data.bin", "0123456789");
  fs::permissions(folder / "data.bin", fs::perms(0604));
  PosixFiles files(folder);
  ASSERT_TRUE(writeThrough(files, "data.bin", "abc", /*useOpen=*/true));
  EXPECT_EQ(contents(folder / "data.bin"), "abc");
  EXPECT_EQ(fs::status(folder / "data.bin").permissions(), fs::perms(0604));
  EXPECT_EQ(files.takeFailure(), "");
}

// An open never closed, like one whose write failed, puts the old bytes back.
TEST_F(PosixFilesTest, AnOpenNeverClosedPutsTheOldBytesBack) {
  put(folder / "data.bin", "0123456789");
  {
    PosixFiles files(folder);
    auto handle = files.open("data.bin");
    ASSERT_TRUE(handle);
    // Sixteen bytes go over ten, so putting the file back takes both steps: restoring the ten
    // overwritten bytes and cutting off the six added ones.
    EXPECT_EQ(files.write(*handle, bytesOf("abcdefghijklmnop")), 16u);
  }
  EXPECT_EQ(contents(folder / "data.bin"), "0123456789");
}

// A folder that cannot take a new file refuses the create (no temporary can
// be made) while the file itself still opens for writing. Root writes into
// read-only folders, so the check runs in a child that gives root up.
TEST_F(PosixFilesTest, AReadOnlyFolderRefusesCreateButNotOpen) {
  put(folder / "existing.txt", "0123456789");
  // Everyone may write the file, because the child may run as user 65534 while the file belongs to
  // the user who made it.
  fs::permissions(folder / "existing.txt", fs::perms(0666));
  // mkdtemp makes the folder 0700. Mode 0555 takes writing away from the owner but lets other
  // users in, so the child can still reach existing.txt. It must come after put, which needs to
  // add a file.
  fs::permissions(folder, fs::perms(0555));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since a process that has given root up may no longer change it. Status
    // 9 tells the parent that this step failed, apart from the codes for the file checks.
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
  EXPECT_EQ(contents(folder / "existing.txt"), "abc");
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"existing.txt"});
}

TEST_F(PosixFilesTest, NamesRefusedByBothCreateAndOpen) {
  fs::create_directory(folder / "sub");
  PosixFiles files(folder);
  // Three ways to fail: no name at all, a parent folder that is missing, and a name that belongs
  // to a folder.
  for (std::string_view name : {"", "missing/dir/file.txt", "sub"}) {
    EXPECT_FALSE(files.create(name)) << '"' << name << '"';
    EXPECT_FALSE(files.open(name)) << '"' << name << '"';
  }
  // This name is tried with open alone, because create would make the file. open takes only files
  // that are there, and the next check shows that it leaves no empty one behind.
  EXPECT_FALSE(files.open("not-there.txt"));
  EXPECT_FALSE(fs::exists(folder / "not-there.txt"));
}

TEST_F(PosixFilesTest, NulDiscardsEverything) {
  PosixFiles files(folder);
  // The device name counts in any mix of case, with or without the colon.
  for (std::string_view name : {"NUL", "nul", "Nul:"}) {
    auto handle = files.create(name);
    ASSERT_TRUE(handle) << name;
    // All nine bytes are reported as written, so a caller cannot take the discarding for a short
    // write.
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
  // This folder does not exist, and the last check expects that it still does not, so printer
  // names must be recognized before they are treated as file names. The first command has two
  // spaces between its words to cover a run of them.
  PosixFiles files(folder / "elsewhere",
                   PrinterCommands{"tee  " + first.string(), "tee " + second.string()});
  struct Case {
    std::string_view name;
    const fs::path* output;
  };
  // PRN shares the first command with LPT1. Case does not matter and the colon is optional.
  for (const Case& c : {Case{"LPT1", &first}, Case{"prn:", &first}, Case{"lpt2:", &second},
                        Case{"Lpt2", &second}, Case{"PRN", &first}}) {
    // Each spelling of the name goes into its own text, so output left from an earlier round
    // cannot pass for this one.
    const std::string text = "printed via " + std::string(c.name) + "\r\n~B ~~ \"$HOME\"\r\n";
    ASSERT_TRUE(writeThrough(files, c.name, text)) << c.name;
    // The output is read right after the close inside writeThrough, so close has to wait until tee
    // has ended; otherwise this comparison would race with it.
    EXPECT_EQ(contents(*c.output), text) << c.name;
  }
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

TEST_F(PosixFilesTest, APrinterReachedThroughOpenAlsoPrints) {
  const fs::path out = folder / "printed";
  PosixFiles files(folder, PrinterCommands{"tee " + out.string(), ""});
  // There is no file named lpt1 in the folder, so open can succeed only by treating the name as
  // the device.
  ASSERT_TRUE(writeThrough(files, "lpt1", "text", /*useOpen=*/true));
  EXPECT_EQ(contents(out), "text");
}

TEST_F(PosixFilesTest, APrinterCommandThatCannotStartRefusesTheCreate) {
  // One command is a full path and the other a bare name to be searched for. Both must fail at
  // create, before a caller has a handle to print through.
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
  // 1,048,576 bytes are far more than a pipe holds by default on Linux (65,536), so the write
  // cannot finish into the buffer even if the command has not ended yet.
  const std::string big(1 << 20, 'p');
  EXPECT_LT(files.write(*handle, bytesOf(big)), big.size());
  files.close(*handle);
}

// --- Every kind of name the write command may meet ---------------------------

const std::string kText = [] {
  std::string text;
  // Whole lines are added until the size reaches 40,000 bytes, well past the 4096 that the file
  // size limit allows below.
  for (int i = 0; text.size() < 40000; ++i)
    text += "line " + std::to_string(i) + " of the text\r\n";
  return text;
}();
// Longer than kText, which ends less than a line past 40,000 bytes, so writing over it in place
// must also shorten the file.
const std::string kLongOld(50000, 'o');

// TEXT: the text written, LONG: the long old file.
std::string describe(const fs::path& p) {
  return test::describeFile(p, {{"TEXT", kText}, {"LONG", kLongOld}});
}

void putWithMode(const fs::path& p, std::string_view bytes, int mode) {
  put(p, bytes);
  // The mode is set last: with 0444 already in place, a user other than root could not write the
  // bytes. Setting it explicitly also keeps the umask out of the result.
  fs::permissions(p, fs::perms(mode));
}

// fileSizeLimit is applied inside the writing child, while small is a file system the parent
// mounts on the case's folder. A case that needs small is skipped where no mount can be made.
enum class Disk { plenty, fileSizeLimit, small };

struct ReplaceCase {
  const char* what;
  std::function<void(const fs::path& dir)> setUp;
  std::string name;  // as typed, relative to the case's folder
  Disk disk = Disk::plenty;
  bool asUser = false;  // root given up for the write
  std::string failure;  // the reason given; empty: written
  std::string looked;   // the path looked at afterwards
  std::string after;    // what stands there then
  // Only root, giving itself up, can leave the write a file it may not write.
  bool needsRoot = false;
};

// As the viewer writes: create, else open; the text in one write; close. In
// a child, with the case's limits; gives back the reason of a failure.
std::string writeLikeTheViewer(const fs::path& dir, const ReplaceCase& c) {
  // The child has its own copy of the memory, so the reason has to come back through a pipe.
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    ::alarm(5);  // a FIFO opened for writing would wait here for a reader
    ::umask(022);
    if (c.disk == Disk::fileSizeLimit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // This precedes the making of PosixFiles, so that every file operation of the case runs
    // without root's rights.
    if (c.asUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
    PosixFiles files(dir);
    auto handle = files.create(c.name);
    // open is the fallback for names create refuses, such as a writable file in a read-only
    // folder. If both refuse, nothing is written and the reason is still collected below.
    if (!handle) handle = files.open(c.name);
    if (handle) {
      files.write(*handle, bytesOf(kText));
      files.close(*handle);
    }
    // Asked after close, so that a failure met while creating, opening, writing or closing can be
    // reported.
    const std::string failure = files.takeFailure();
    // An empty reason writes zero bytes, which is not an error, so a success goes on to exit
    // status 0.
    if (::write(ends[1], failure.data(), failure.size()) < 0) ::_exit(8);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string failure;
  char buffer[256];
  // read returns 0 once no process holds the write end, which is why the parent closed its copy
  // first. Reading before waitpid also keeps the child from waiting on a full pipe.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child stuck on a FIFO ends up here through SIGALRM after five seconds. The text matches no
  // expected reason, so the case fails instead of hanging.
  if (!WIFEXITED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
  return failure;
}

TEST_F(PosixFilesTest, EveryKindOfNameIsWrittenWholeOrRefusedAndLeftAsItWas) {
  const auto readOnlyFolder = [](const fs::path& dir) { fs::permissions(dir, fs::perms(0555)); };
  const std::vector<ReplaceCase> cases = {
      {"a new file", {}, "new.txt", Disk::plenty, false, "", "new.txt", "file 0644 TEXT"},
      {"a private file", [](const fs::path& d) { putWithMode(d / "f", "old", 0600); }, "f",
       Disk::plenty, false, "", "f", "file 0600 TEXT"},
      {"another user's file",
       [](const fs::path& d) {
         putWithMode(d / "f", "old", 0660);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown((d / "f").c_str(), 65534, 65534), 0);
         }
       },
       "f", Disk::plenty, false, "", "f",
       ::geteuid() == 0 ? "file 0660 owner 65534:65534 TEXT" : "file 0660 TEXT"},
      {"a read-only file", [](const fs::path& d) { putWithMode(d / "f", "old", 0444); }, "f",
       Disk::plenty, false, "read-only file", "f", "file 0444 old"},
      {.what = "a file the user may not write",
       .setUp = [](const fs::path& d) { putWithMode(d / "f", "old", 0644); },
       .name = "f",
       .asUser = true,
       .failure = "permission denied",
       .looked = "f",
       .after = "file 0644 old",
       .needsRoot = true},
      {"a symbolic link",
       [](const fs::path& d) {
         putWithMode(d / "real", "old", 0640);
         fs::create_symlink("real", d / "f");
       },
       "f", Disk::plenty, false, "", "f", "link to file 0640 TEXT"},
      {"a link to a file not there yet",
       [](const fs::path& d) { fs::create_symlink("made", d / "f"); }, "f", Disk::plenty, false, "",
       "f", "link to file 0644 TEXT"},
      {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0); },
       "pipe", Disk::plenty, false, "not a regular file", "pipe", "fifo"},
      {"a device",
       {},
       "/dev/null",
       Disk::plenty,
       false,
       "not a regular file",
       "/dev/null",
       "device"},
      {"a terminal",
       {},
       "/dev/tty",
       Disk::plenty,
       false,
       "not a regular file",
       "/dev/tty",
       "device"},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "sub"); }, "sub", Disk::plenty,
       false, "it is a folder", "sub", "folder"},
      {"a missing folder",
       {},
       "no/such/x.txt",
       Disk::plenty,
       false,
       "no such folder",
       "no",
       "missing"},
      {"trailing spaces",
       {},
       "spaced.txt   ",
       Disk::plenty,
       false,
       "",
       "spaced.txt",
       "file 0644 TEXT"},
      {"a backslash", [](const fs::path& d) { fs::create_directory(d / "sub"); }, "sub\\in.txt",
       Disk::plenty, false, "", "sub/in.txt", "file 0644 TEXT"},
      {"a file size limit over an old file",
       [](const fs::path& d) { putWithMode(d / "f", "old", 0640); }, "f", Disk::fileSizeLimit,
       false, "file too large", "f", "file 0640 old"},
      {"a file size limit on a new file",
       {},
       "new.txt",
       Disk::fileSizeLimit,
       false,
       "file too large",
       "new.txt",
       "missing"},
      {"a full disk over an old file", [](const fs::path& d) { putWithMode(d / "f", "old", 0640); },
       "f", Disk::small, false, "disk full", "f", "file 0640 old"},
      {"a full disk on a new file",
       {},
       "new.txt",
       Disk::small,
       false,
       "disk full",
       "new.txt",
       "missing"},
      {"in place, in a folder that takes no new file",
       [&](const fs::path& d) {
         putWithMode(d / "f", kLongOld, 0666);
         readOnlyFolder(d);
       },
       "f", Disk::plenty, true, "", "f", "file 0666 TEXT"},
      {"in place, on a full disk",
       [&](const fs::path& d) {
         putWithMode(d / "f", "old", 0666);
         readOnlyFolder(d);
       },
       "f", Disk::small, true, "disk full", "f", "file 0666 old"},
  };
  // The user given up for some cases must reach the cases' folders.
  fs::permissions(folder, fs::perms(0755));
  std::vector<test::CaseNotRun> notRun;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ReplaceCase& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      notRun.push_back(
          {c.what, "only root can give itself up for a user who may not write the file"});
      continue;
    }
    const fs::path dir = folder / std::to_string(i);
    fs::create_directory(dir);
    if (c.disk == Disk::small && !test::mountSmallDisk(dir)) {
      notRun.push_back({c.what, "no file system of its own can be mounted here"});
      continue;
    }
    if (c.setUp) c.setUp(dir);
    EXPECT_EQ(writeLikeTheViewer(dir, c), c.failure);
    EXPECT_EQ(describe(dir / c.looked), c.after);
    std::vector<std::string> left = namesIn(dir);
    std::erase_if(left, [](const std::string& n) { return n.starts_with("."); });
    EXPECT_EQ(namesIn(dir), left) << "a temporary file stayed behind";
    if (c.disk == Disk::small) test::unmountSmallDisk(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  }
  test::reportCasesNotRun(notRun);
}

// A link is followed as the kernel follows one with fs.protected_symlinks
// set, whatever this system sets: in a folder that is sticky and writable
// by everyone (/tmp), only a link of the user's own or of the folder's
// owner. Another user's link there, say /tmp/notes.txt planted to point at
// the reader's ~/.bashrc, is refused by create and open alike, and what it
// points at is kept. Before, the writer followed every link itself.
TEST_F(PosixFilesTest, ALinkIsFollowedOnlyWhereTheKernelsLinkRuleAllows) {
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    int folderMode;
    bool othersFolder;  // the folder belongs to the other user
    bool othersLink;    // the link does
    // The user's own link to the other user's link beside it, which points
    // at the file: the second link is followed by the same rule.
    bool throughOwnLink;
    bool followed;
  };
  const Case cases[] = {
      {"the user's own link in a shared folder", 01777, false, false, false, true},
      {"another user's link in a shared folder", 01777, false, true, false, false},
      {"the link of a shared folder's owner", 01777, true, true, false, true},
      {"another user's link in a folder that is not sticky", 0777, false, true, false, true},
      {"another user's link in a sticky folder only its owner writes", 01755, false, true, false,
       true},
      {"the user's link to another user's link in a shared folder", 01777, false, true, true,
       false},
  };
  fs::permissions(folder, fs::perms(0755));
  std::vector<test::CaseNotRun> notRun;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    if ((c.othersFolder || c.othersLink) && ::geteuid() != 0) {
      notRun.push_back({c.what, "only root can give a link or a folder to another user"});
      continue;
    }
    const fs::path dir = folder / std::to_string(i);
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    putWithMode(dir / "bashrc", "the reader's own file", 0644);
    fs::create_symlink("../bashrc", shared / "planted");
    if (c.othersLink) {
      ASSERT_EQ(::lchown((shared / "planted").c_str(), kOther, kOther), 0);
    }
    const char* name = "planted";
    if (c.throughOwnLink) {
      fs::create_symlink("planted", shared / "notes.txt");
      name = "notes.txt";
    }
    if (c.othersFolder) {
      ASSERT_EQ(::chown(shared.c_str(), kOther, kOther), 0);
    }
    fs::permissions(shared, fs::perms(c.folderMode));
    ReplaceCase write{};
    write.name = name;
    EXPECT_EQ(writeLikeTheViewer(shared, write),
              c.followed ? "" : "another user's link in a shared folder");
    EXPECT_EQ(describe(dir / "bashrc"),
              c.followed ? "file 0644 TEXT" : "file 0644 the reader's own file");
    EXPECT_TRUE(fs::is_symlink(shared / name));
    for (const auto& entry : fs::directory_iterator(shared))
      EXPECT_TRUE(fs::is_symlink(entry.path())) << "left behind: " << entry.path();
  }
  test::reportCasesNotRun(notRun);
}

TEST(PrinterCommands, ComeFromTheEnvironment) {
  ::setenv("TILDESHOW_LPT1", "tee /tmp/one", 1);
  ::unsetenv("TILDESHOW_LPT2");
  // A variable that is set comes through as it stands, and one that is not set gives an empty
  // command.
  const PrinterCommands commands = PrinterCommands::fromEnvironment();
  EXPECT_EQ(commands.lpt1, "tee /tmp/one");
  EXPECT_EQ(commands.lpt2, "");
  ::unsetenv("TILDESHOW_LPT1");
}

}  // namespace
}  // namespace tildeshow
