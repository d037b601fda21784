// tildeshow make's output, run as the built binary: under a small file size
// limit, as `ulimit -f` in a shell sets it, the old output must survive
// whole and no temporary file may stay behind; and every kind of thing -o
// may name is written as it should be or refused and left as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/binary_folder.h"
#include "support/file_state.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::readText;
using test::writeText;

// The defaults stand when the fork or the wait fails: a status of -1 matches neither the 0 nor the
// 2 that the tests expect, so such a run cannot pass.
struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
  std::string err;
  std::string out;
};

struct RunOptions {
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool asUser = false;  // root given up
  // Standard output on this descriptor (a terminal); -1: a file read back.
  int standardOutput = -1;
};

// Runs the binary in `folder` with the options' limits; the signal a file
// size limit raises keeps its default action, as in a shell.
Ended runIn(const std::string& binary, const fs::path& folder,
            const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  const fs::path errPath = folder.parent_path() / (folder.filename().string() + ".stderr");
  const fs::path outPath = folder.parent_path() / (folder.filename().string() + ".stdout");
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    ::umask(022);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = options.standardOutput >= 0
                        ? options.standardOutput
                        : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || out < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::chdir(folder.c_str()) != 0)
      ::_exit(120);
    const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (options.asUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(122);
    test::execBinary(binary, arguments);
  }
  Ended ended;
  int raw = 0;
  if (child < 0 || ::waitpid(child, &raw, 0) != child) return ended;
  ended.exited = WIFEXITED(raw);
  ended.status = ended.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  ended.err = readText(errPath);
  ended.out = readText(outPath);
  fs::remove(errPath);
  fs::remove(outPath);
  return ended;
}

class OutputSafety : public test::BinaryInFolder {};

TEST_F(OutputSafety, MakeUnderAFileSizeLimitKeepsTheOldOutputAndLeavesNoTemporaryFile) {
  const fs::path folder = dir_;

  std::string text;
  // 400 lines make 11890 bytes: 27 fixed characters in each, and 1090 digits in all. That is well
  // past the limit of 4096 set below.
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a text that fills\n";
  writeText(folder / "doc.txt", text);
  const std::string old = "the old output, which a refused write must not touch\n";

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"an image", {"make", "doc.txt", "-o", "out.exe"}},
      {"a native executable", {"make", "--native", "doc.txt", "-o", "out.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that the second does not depend on what the first left.
    writeText(folder / "out.exe", old);
    const Ended ended = runIn(binary_, folder, c.arguments, {.fileSizeLimit = 4096});
    // The default action of SIGXFSZ ends the process, so a normal exit shows that the program met
    // the limit as a failed write it could report.
    EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err.rfind("tildeshow: cannot write out.exe: ", 0), 0u) << ended.err;
    EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    EXPECT_EQ(readText(folder / "out.exe"), old);
    // The whole list is compared, so a leftover under any name fails the test, not just one with a
    // leading dot.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"doc.txt", "out.exe"}));
  }
}

// `fileSizeLimit` runs the make under a limit of 4096 bytes; `small` mounts a file system of its
// own on the case's folder, and where that cannot be done the case is skipped.
enum class Disk { plenty, fileSizeLimit, small };

struct OutputCase {
  const char* what;
  std::function<void(const fs::path& dir)> setUp;
  std::string output;  // what -o names, relative to the case's folder
  Disk disk = Disk::plenty;
  bool asUser = false;  // root given up for the make
  std::string failure;  // the end of the one error line; empty: written, status 0
  std::string looked;   // the path looked at afterwards
  std::string after;    // what stands there then
  // Why only root can set the case up; null: anyone can.
  const char* needsRoot = nullptr;
};

// The mode is set after the bytes are written, so the umask takes nothing from it and even 0444
// does not hinder the writing.
void putWithMode(const fs::path& p, const std::string& bytes, int mode) {
  writeText(p, bytes);
  fs::permissions(p, fs::perms(mode));
}

// Reads a FIFO to its end in a child, into `into`.
pid_t readerOf(const fs::path& fifo, const fs::path& into) {
  // Opening a FIFO to read waits until someone opens it to write, so it has to happen in a child
  // while the parent starts the make. The alarm ends a child whose writer never comes, and the
  // parent's wait with it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    std::ifstream in(fifo, std::ios::binary);
    writeText(into, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ::_exit(0);
  }
  return child;
}

class MakeOutput : public test::BinaryInFolder {
 protected:
  void SetUp() override {
    BinaryInFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The user given up for some cases must reach the folders, the text and
    // the binary, which may be in a checkout no other user can enter.
    fs::permissions(dir_, fs::perms(0755));
    fs::copy_file(binary_, dir_ / "tildeshow");
    fs::permissions(dir_ / "tildeshow", fs::perms(0755));
    binary_ = dir_ / "tildeshow";
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a text that fills\n";
    writeText(dir_ / "doc.txt", text);
    fs::permissions(dir_ / "doc.txt", fs::perms(0644));
    fs::create_directory(dir_ / "reference");
    const Ended made = runIn(binary_, dir_ / "reference", {"make", "../doc.txt", "-o", "doc.exe"});
    ASSERT_EQ(made.status, 0) << made.err;
    image_ = readText(dir_ / "reference" / "doc.exe");
    ASSERT_GT(image_.size(), 16384u) << "the image must not fit the small disk";
  }
  std::string describe(const fs::path& p) { return test::describeFile(p, {{"IMAGE", image_}}); }

  std::string image_;
};

TEST_F(MakeOutput, EveryKindOfOutputIsWrittenWholeOrRefusedAndLeftAsItWas) {
  const bool root = ::geteuid() == 0;
  const auto old = [](int mode) {
    return [mode](const fs::path& d) { putWithMode(d / "out.exe", "old", mode); };
  };
  const std::vector<OutputCase> cases = {
      {"a new file", {}, "out.exe", Disk::plenty, false, "", "out.exe", "file 0644 IMAGE"},
      {"a private file", old(0600), "out.exe", Disk::plenty, false, "", "out.exe",
       "file 0600 IMAGE"},
      {"another user's file",
       [root](const fs::path& d) {
         putWithMode(d / "out.exe", "old", 0664);
         if (root) {
           ASSERT_EQ(::chown((d / "out.exe").c_str(), 65534, 65534), 0);
         }
       },
       "out.exe", Disk::plenty, false, "", "out.exe",
       root ? "file 0664 owner 65534:65534 IMAGE" : "file 0664 IMAGE"},
      {"a read-only file", old(0444), "out.exe", Disk::plenty, false, "read-only file", "out.exe",
       "file 0444 old"},
      {.what = "a file the user may not write",
       .setUp = old(0644),
       .output = "out.exe",
       .asUser = true,
       .failure = "permission denied",
       .looked = "out.exe",
       .after = "file 0644 old",
       .needsRoot = "only root can give itself up for a user who may not write the file"},
      {"a symbolic link",
       [](const fs::path& d) {
         putWithMode(d / "real.exe", "old", 0640);
         fs::create_symlink("real.exe", d / "out.exe");
       },
       "out.exe", Disk::plenty, false, "", "out.exe", "link to file 0640 IMAGE"},
      // A link planted in a shared folder (as in /tmp) by another user, to
      // a file of the user who makes: followed, the make would replace it.
      {.what = "another user's link in a shared folder",
       .setUp =
           [](const fs::path& d) {
             putWithMode(d / "bashrc", "old", 0640);
             fs::create_directory(d / "shared");
             fs::create_symlink("../bashrc", d / "shared" / "out.exe");
             ASSERT_EQ(::lchown((d / "shared" / "out.exe").c_str(), 65534, 65534), 0);
             fs::permissions(d / "shared", fs::perms(01777));
           },
       .output = "shared/out.exe",
       .failure = "another user's link in a shared folder",
       .looked = "bashrc",
       .after = "file 0640 old",
       .needsRoot = "only root can give a link to another user"},
      // The temporary file beside it has a short name of its own: a name as
      // long as a folder takes (255 bytes) is written.
      {"a name of 255 bytes",
       {},
       std::string(255, 'n'),
       Disk::plenty,
       false,
       "",
       std::string(255, 'n'),
       "file 0644 IMAGE"},
      {"a FIFO, read by another program",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "out.exe").c_str(), 0644), 0); }, "out.exe",
       Disk::plenty, false, "", "out.exe", "fifo"},
      {"/dev/null", {}, "/dev/null", Disk::plenty, false, "", "/dev/null", "device"},
      {"a device node in the folder",
       [](const fs::path& d) {
         // The numbers of /dev/null; where no node can be made, a FIFO
         // stands in for it, read by another program.
         if (::mknod((d / "out.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           ASSERT_EQ(::mkfifo((d / "out.exe").c_str(), 0666), 0);
         }
       },
       "out.exe", Disk::plenty, false, "", "out.exe", root ? "device" : "fifo"},
      {"/dev/full", {}, "/dev/full", Disk::plenty, false, "disk full", "/dev/full", "device"},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "out.exe"); }, "out.exe",
       Disk::plenty, false, "it is a folder", "out.exe", "folder"},
      {"a missing folder",
       {},
       "no/such/out.exe",
       Disk::plenty,
       false,
       "no such folder",
       "no",
       "missing"},
      {"a file size limit over an old file", old(0640), "out.exe", Disk::fileSizeLimit, false,
       "file too large", "out.exe", "file 0640 old"},
      {"a full disk over an old file", old(0640), "out.exe", Disk::small, false, "disk full",
       "out.exe", "file 0640 old"},
      {"a full disk for a new file",
       {},
       "out.exe",
       Disk::small,
       false,
       "disk full",
       "out.exe",
       "missing"},
      {"in place, in a folder that takes no new file",
       [](const fs::path& d) {
         putWithMode(d / "out.exe", std::string(90000, 'o'), 0666);
         fs::permissions(d, fs::perms(0555));
       },
       "out.exe", Disk::plenty, true, "", "out.exe", "file 0666 IMAGE"},
      {"in place, on a full disk",
       [](const fs::path& d) {
         putWithMode(d / "out.exe", "old", 0666);
         fs::permissions(d, fs::perms(0555));
       },
       "out.exe", Disk::small, true, "disk full", "out.exe", "file 0666 old"},
  };
  std::vector<test::CaseNotRun> notRun;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OutputCase& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.needsRoot != nullptr && !root) {
      notRun.push_back({c.what, c.needsRoot});
      continue;
    }
    const fs::path dir = dir_ / std::to_string(i);
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms(0777));
    if (c.disk == Disk::small && !test::mountSmallDisk(dir)) {
      notRun.push_back({c.what, "no file system of its own can be mounted here"});
      continue;
    }
    if (c.setUp) c.setUp(dir);
    const fs::path received = dir_ / "received";
    const bool fifo = describe(dir / c.looked) == "fifo";
    const pid_t reader = fifo ? readerOf(dir / c.looked, received) : -1;
    const Ended ended =
        runIn(binary_, dir, {"make", "../doc.txt", "-o", c.output},
              {.fileSizeLimit = c.disk == Disk::fileSizeLimit ? 4096 : RLIM_INFINITY,
               .asUser = c.asUser});
    EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
    if (c.failure.empty()) {
      EXPECT_EQ(ended.status, 0) << ended.err;
      EXPECT_EQ(ended.err, "");
    } else {
      EXPECT_EQ(ended.status, 2);
      EXPECT_EQ(ended.err, "tildeshow: cannot write " + c.output + ": " + c.failure + "\n");
    }
    if (reader > 0) {
      int status = 0;
      ::waitpid(reader, &status, 0);
      EXPECT_TRUE(readText(received) == image_) << "the FIFO's reader did not get the image";
    }
    EXPECT_EQ(describe(dir / c.looked), c.after);
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_FALSE(entry.path().filename().string().starts_with("."))
          << "left behind: " << entry.path();
    if (c.disk == Disk::small) test::unmountSmallDisk(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  }
  test::reportCasesNotRun(notRun);
}

// - writes the image to standard output, which is never a terminal.
TEST_F(MakeOutput, StandardOutputTakesTheImageUnlessItIsATerminal) {
  const Ended piped = runIn(binary_, dir_, {"make", "doc.txt", "-o", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // Equality with the whole image also shows that no message was mixed into standard output.
  EXPECT_TRUE(piped.out == image_) << piped.out.size() << " bytes on standard output";

  // A pseudo-terminal stands for the user's screen. O_NOCTTY, here and below, keeps it from
  // becoming the test's own controlling terminal; the other side can be opened only after grantpt
  // and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const Ended shown =
      runIn(binary_, dir_, {"make", "doc.txt", "-o", "-"}, {.standardOutput = terminal});
  ::close(terminal);
  ::close(master);
  EXPECT_EQ(shown.status, 2);
  EXPECT_EQ(shown.err,
            "tildeshow: standard output is a terminal; redirect it or name a file with -o\n");
}

}  // namespace
}  // namespace tildeshow
