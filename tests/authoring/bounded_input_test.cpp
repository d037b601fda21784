// Every input the command line reads, read with a bound: the built binary
// given endless devices, a sparse file, a FIFO with no writer, inputs one
// byte either side of each limit, and a file that carries two documents.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "authoring/source_text.h"
#include "image/image_fixture.h"
#include "image/image_layout.h"
#include "image/native_trailer.h"
#include "support/binary_folder.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;  // -1: killed by the watchdog or a signal
  std::string err;
  long maxResidentKb = 0;
};

class BoundedInput : public BinaryInFolder {
 protected:
  // Runs tildeshow in the folder with standard input from `input`; killed
  // after 10 s, so that a read that never ends fails here (as a status that
  // is no refusal) and not in ctest. How long a bounded read takes is the
  // benchmarks' business, not a test's.
  Ran run(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
    const fs::path errPath = dir_ / ".stderr";
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open(input.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
          ::dup2(err, 2) < 0 || ::chdir(dir_.c_str()) != 0)
        ::_exit(120);
      execBinary(binary_, arguments);
    }
    Ran ran;
    int status = 0;
    rusage usage{};
    for (;;) {
      if (::wait4(child, &status, WNOHANG, &usage) == child) break;
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10))
        ::kill(child, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.maxResidentKb = usage.ru_maxrss;
    ran.err = readText(errPath);
    return ran;
  }
};

// A refusal is one line on standard error, status 2.
void expectRefused(const Ran& ran, const std::string& words) {
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_NE(ran.err.find(words), std::string::npos) << ran.err;
  EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
}

TEST_F(BoundedInput, EndlessInputsAreRefusedAtTheirLimitInLittleMemory) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;  // standard input
    std::string limit;  // what the line names
  };
  const std::string program = "the most this program with the document images of a book can be";
  const std::string source = "the most a source text can be";
  const std::vector<Case> cases = {
      {{"view", "/dev/zero"}, "/dev/null", program},
      {{"/dev/zero"}, "/dev/null", program},
      {{"view", "-"}, "/dev/zero", program},
      {{}, "/dev/zero", program},  // standard input that is not a terminal
      {{"info", "/dev/urandom"}, "/dev/null", program},
      {{"text", "/dev/zero"}, "/dev/null", program},
      {{"make", "/dev/zero", "-o", "z.exe"}, "/dev/null", source},
      {{"make", "-", "-o", "z.exe"}, "/dev/zero", source},
      {{"make", "--notice", "/dev/zero", "/dev/null", "-o", "z.exe"}, "/dev/null", source},
      {{"check", "-"}, "/dev/zero", program},  // check takes what view takes
  };
  // What the program takes before it reads anything (a sanitizer's own
  // memory, in that build, is most of it); an input may add a bounded part.
  const long baselineKb = run({"--version"}, "/dev/null").maxResidentKb;
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& a : c.arguments) command += a + " ";
    SCOPED_TRACE(command + "< " + c.input);
    const Ran ran = run(c.arguments, c.input);
    expectRefused(ran, c.limit);
    EXPECT_LT(ran.maxResidentKb - baselineKb, 64 * 1024);
    EXPECT_FALSE(fs::exists(dir_ / "z.exe"));
  }
}

TEST_F(BoundedInput, ASparseFileIsRefusedByItsSizeAndAFifoWithNoWriterReadsAsEmpty) {
  const std::vector<uint8_t> image = build(textOf(4, 60), "sparse").bytes;
  writeBytes(dir_ / "sparse.exe", image);
  fs::resize_file(dir_ / "sparse.exe", uint64_t{1} << 30);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const std::string command : {"view", "info", "text"}) {
    SCOPED_TRACE(command);
    const Ran sparse = run({command, "sparse.exe"});
    expectRefused(sparse, "more than " + std::to_string(kLargestImageBytes) +
                              " bytes, the most a document image can be");
    EXPECT_LT(sparse.maxResidentKb, 100 * 1024);
  }
  for (const std::string command : {"info", "text"})
    expectRefused(run({command, "fifo"}), "fifo: it is empty");
  // An empty text makes a document of no lines; view shows it (here
  // into a file, so as its text: nothing).
  const Ran made = run({"make", "fifo", "-o", "f.exe"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(dir_ / "f.exe"));
  const Ran viewed = run({"view", "fifo"});
  EXPECT_EQ(viewed.status, 0) << viewed.err;
}

TEST_F(BoundedInput, EachLimitTakesItsLargestInputAndRefusesOneByteMore) {
  // An image with trailing bytes up to the largest size is shown with a note.
  std::vector<uint8_t> image = build(textOf(4, 60), "largest").bytes;
  image.resize(kLargestImageBytes, 0);
  writeBytes(dir_ / "largest.exe", image);
  const Ran largest = run({"info", "largest.exe"});
  EXPECT_EQ(largest.status, 0) << largest.err;
  image.push_back(0);
  writeBytes(dir_ / "over.exe", image);
  expectRefused(run({"info", "over.exe"}),
                "more than " + std::to_string(kLargestImageBytes) + " bytes");

  // A source of the longest size is read (and, kept to one image, found too
  // long for the segment, by check as by make).
  std::vector<uint8_t> source(kLargestSourceBytes, 'a');
  for (std::size_t i = 79; i < source.size(); i += 80) source[i] = '\n';
  writeBytes(dir_ / "longest.txt", source);
  EXPECT_EQ(run({"check", "--no-book", "longest.txt"}).status, 2);
  const Ran made = run({"make", "--no-book", "longest.txt", "-o", "l.exe"});
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(made.err.find("longest.txt: error: the document does not fit the program segment"), 0u)
      << made.err;
  source.push_back('\n');
  writeBytes(dir_ / "over.txt", source);
  for (const std::string command : {"check", "make"})
    expectRefused(run({command, "over.txt"}),
                  "more than " + std::to_string(kLargestSourceBytes) + " bytes");
}

// One rule takes every reader's file, check's too: what view refuses, each
// refuses with the same line. Before, check took the bytes a trailer marked
// as a source text when they were no image.
TEST_F(BoundedInput, FilesTheRuleRefusesAreRefusedAlikeByEveryReader) {
  const std::vector<uint8_t> first = build(textOf(2, 30), "first").bytes;
  const std::vector<uint8_t> second = build(textOf(3, 40), "second").bytes;
  const auto withTrailer = [](std::vector<uint8_t> bytes, std::size_t marked) {
    const auto trailer = nativeTrailer(static_cast<uint32_t>(marked));
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
  };
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  std::vector<uint8_t> broken = first;
  broken[layout::kTitleEnd - layout::kFileToAddress] = 'x';
  const std::string text = "a plain text, not an image\n";
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string words;
  };
  const Case cases[] = {
      {"two documents", withTrailer(both, second.size()),
       "it holds a document image at offset 0 and a self-displaying"},
      {"a trailer marking bytes that are no image",
       withTrailer(std::vector<uint8_t>(text.begin(), text.end()), text.size()),
       "no MZ signature at file offset 0x00: not a document image"},
      {"an image that breaks the format", broken, "the title runs past the 80 cells"},
  };
  for (const Case& c : cases) {
    writeBytes(dir_ / "doc.exe", c.file);
    std::string line;
    for (const std::string command : {"view", "info", "text", "check", "html"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      const Ran ran = run({command, "doc.exe"});
      expectRefused(ran, "doc.exe: " + c.words);
      if (line.empty()) line = ran.err;
      EXPECT_EQ(ran.err, line);
    }
    EXPECT_FALSE(fs::exists(dir_ / "doc.html")) << c.what;
  }
}

}  // namespace
}  // namespace tildeshow::test
