// Only glyphs reach a terminal, run as the built binary: bytes from outside
// (a theme's line, a file's name, a value given, a document's title and
// text) never reach standard output or standard error as they are, where a
// terminal would act on them (a clipboard write, a title change, a screen
// clear, the reading direction turned round, a line of its own).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_layout.h"
#include "make_command.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;
using test::MakeCommand;
using test::quote;
using test::readBytes;
using test::RunResult;
using test::writeBytes;
using test::writeText;

// The first byte a terminal would act on that no glyph needs (a C0 control
// but the newline ending a line, DEL, a C1 control in UTF-8, a
// bidirectional control), as its offset; npos when there is none.
std::size_t firstActingByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return i;
    const std::string_view rest = std::string_view(text).substr(i);
    if (b == 0xC2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) < 0xA0) return i;
    for (const std::string_view bidi : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066",
                                        "\u2067", "\u2068", "\u2069", "\u200e", "\u200f"})
      if (rest.starts_with(bidi)) return i;
  }
  return std::string::npos;
}

constexpr const char* kClipboardWrite = "\x1b]52;c;aGk=\x07";
constexpr const char* kClipboardQuoted = "\\x1b]52;c;aGk=\\x07";

// A diagnostic quotes what it names from outside as visible escapes: the
// theme's line, a file's name, a value given on the command line. Before,
// each reached standard error as it was.
TEST_F(MakeCommand, DiagnosticsShowOutsideBytesAsEscapes) {
  writeText(dir_ / "s.md", "# Notes\n");
  writeText(dir_ / "clip.theme", std::string("heading1") + kClipboardWrite + " = 0C\n");
  const std::string reversed = "notes\u202etxt.md";  // shows as "notesdm.txt"
  writeText(dir_ / reversed, "Text ~/q\n");
  struct Case {
    std::string arguments;
    bool toOutput;      // the line is on standard output (check's findings)
    std::string words;  // in that line
  };
  const std::vector<Case> cases = {
      {"make --theme clip.theme s.md", false, "unknown theme entry \"heading1\\x1b]52;c;aGk\""},
      {"view " + quote("gone\x1b[2J.txt"), false, "cannot read gone\\x1b[2J.txt: "},
      {"make " + quote(std::string("a\r\nchecks passed") + ".md"), false,
       "a\\x0d\\x0achecks passed.md"},
      {"--commands=" + quote(kClipboardWrite) + " s.md", false, kClipboardQuoted},
      {"check --from text " + quote(reversed), true, "notes\\u202etxt.md:1:6: warning: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult r = run(c.arguments);
    EXPECT_NE(r.status, 0);
    const std::string& shown = c.toOutput ? r.out : r.err;
    EXPECT_NE(shown.find(c.words), std::string::npos) << shown;
    EXPECT_EQ(firstActingByte(r.out), std::string::npos) << r.out;
    EXPECT_EQ(firstActingByte(r.err), std::string::npos) << r.err;
  }
}

// info shows the title and the notice as the screen shows them, each byte
// its glyph, CR and LF too: a title cannot add lines of its own to the
// report (a "checks passed" of its own), nor act on the terminal.
TEST_F(MakeCommand, InfoShowsATitleAsGlyphs) {
  writeText(dir_ / "doc.txt", "text\n");
  ASSERT_EQ(run("make -t Plain doc.txt -o plain.exe").status, 0);
  std::vector<uint8_t> bytes = readBytes(dir_ / "plain.exe");
  const std::string title = std::string("Evil\r\nchecks passed") + kClipboardWrite;
  const auto cells = bytes.begin() + (layout::kTitleBuffer.address - layout::kFileToAddress);
  std::fill_n(cells, layout::kTitleBuffer.size, 0);
  std::copy(title.begin(), title.end(), cells);
  writeBytes(dir_ / "evil.exe", bytes);

  const RunResult plain = run("info plain.exe");
  const RunResult evil = run("info evil.exe");
  ASSERT_EQ(evil.status, 0) << evil.err;
  EXPECT_NE(evil.out.find("title:          Evil\u266a\u25d9checks passed\u2190]52;c;aGk=\u2022\n"),
            std::string::npos)
      << evil.out;
  EXPECT_EQ(std::count(evil.out.begin(), evil.out.end(), '\n'),
            std::count(plain.out.begin(), plain.out.end(), '\n'));
  EXPECT_EQ(firstActingByte(evil.out), std::string::npos) << evil.out;
}

// Standard output on a pseudo-terminal: the exit status, what the terminal
// received and standard error.
struct OnTerminal {
  int status = -1;
  std::string received;
  std::string err;
};

OnTerminal runOnTerminal(const std::string& binary, const fs::path& folder,
                         const std::vector<std::string>& arguments) {
  OnTerminal ran;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return ran;
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  // Raw, so that the bytes arrive as they were sent.
  termios modes{};
  if (terminal >= 0 && ::tcgetattr(terminal, &modes) == 0) {
    ::cfmakeraw(&modes);
    ::tcsetattr(terminal, TCSANOW, &modes);
  }
  const fs::path errPath = folder / ".stderr";
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (terminal < 0 || err < 0 || ::dup2(terminal, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(120);
    test::execBinary(binary, arguments);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ::close(terminal);
  char buffer[4096];
  for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 100) == 1 && (p.revents & POLLIN);) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    ran.received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  ran.err = test::readText(errPath);
  fs::remove(errPath);
  return ran;
}

// text writes the stored bytes into a file or a pipe; a terminal is refused
// (those bytes would act on it), and --utf8 shows it the glyphs. Before,
// the stored escape sequences reached the terminal as they were.
TEST_F(MakeCommand, TextOnATerminalIsRefusedUnlessAsGlyphs) {
  writeText(dir_ / "doc.txt", std::string("a clipboard write ") + kClipboardWrite +
                                  " a title \x1b]0;owned\x07 a clear \x1b[2J\n");
  ASSERT_EQ(run("make --plain doc.txt -o doc.exe").status, 0);

  const OnTerminal stored = runOnTerminal(binary_, dir_, {"text", "doc.exe"});
  EXPECT_EQ(stored.status, 2);
  EXPECT_EQ(stored.err,
            "tildeshow: standard output is a terminal; redirect it, or show the text with "
            "--utf8\n");
  EXPECT_EQ(stored.received, "");

  const OnTerminal glyphs = runOnTerminal(binary_, dir_, {"text", "--utf8", "doc.exe"});
  EXPECT_EQ(glyphs.status, 0) << glyphs.err;
  EXPECT_NE(glyphs.received.find("a clipboard write \u2190]52;c;aGk=\u2022"), std::string::npos)
      << glyphs.received;
  EXPECT_EQ(firstActingByte(glyphs.received), std::string::npos) << glyphs.received;

  // Into a pipe or a file, the stored bytes as they are.
  const RunResult piped = run("text doc.exe");
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find(kClipboardWrite), std::string::npos);
}

}  // namespace
}  // namespace tildeshow
