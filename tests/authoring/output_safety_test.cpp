// tildeshow make when the disk refuses its output: run as the built binary
// under a small file size limit, as `ulimit -f` in a shell sets it, the old
// output must survive whole and no temporary file may stay behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tildeshow {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
  std::string err;
};

// Runs the binary in `folder` with a file size limit of `limitBytes`; the
// signal the limit raises keeps its default action, as in a shell.
Ended runLimited(const std::string& binary, const fs::path& folder,
                 const std::vector<std::string>& arguments, rlim_t limitBytes) {
  const fs::path errPath = folder.parent_path() / (folder.filename().string() + ".stderr");
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(120);
    const rlimit limit{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(121);
  }
  Ended ended;
  int raw = 0;
  if (child < 0 || ::waitpid(child, &raw, 0) != child) return ended;
  ended.exited = WIFEXITED(raw);
  ended.status = ended.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  ended.err = readText(errPath);
  fs::remove(errPath);
  return ended;
}

TEST(OutputSafety, MakeUnderAFileSizeLimitKeepsTheOldOutputAndLeavesNoTemporaryFile) {
  const char* binary = std::getenv("TILDESHOW_BINARY");
  if (!binary) GTEST_SKIP() << "TILDESHOW_BINARY is not set (run through ctest)";
  char pattern[] = "/tmp/tildeshow-limit-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;

  std::string text;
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
    writeText(folder / "out.exe", old);
    const Ended ended = runLimited(binary, folder, c.arguments, 4096);
    EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err.rfind("tildeshow: cannot write out.exe: ", 0), 0u) << ended.err;
    EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    EXPECT_EQ(readText(folder / "out.exe"), old);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"doc.txt", "out.exe"}));
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tildeshow
