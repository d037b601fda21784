// The terminal host on a pseudo-terminal of its own, driven by the calls the
// machine makes of it: the test is the terminal, typing on its side, reading
// back what the host sent, resizing it and hanging it up. One thread: a key
// is typed before the call that takes it, and what a call sent is read up to
// a mark the test writes after it.

#include "term/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "host/command_consent.h"
#include "image/image_layout.h"
#include "image/status_notice.h"
#include "platform/pc_machine.h"
#include "support/keys.h"
#include "support/screen_of_bytes.h"
#include "term/key_decoder.h"
#include "term/presenter.h"
#include "term/terminal_modes.h"
#include "term/terminfo.h"
#include "term/tty.h"

namespace tildeshow::test {
namespace {

using layout::kHelpAreaCells;

// Ends what the host sent in one step; the presenter never sends it.
constexpr std::string_view kMark = "\x1b_end of step\x1b\\";

// The pseudo-terminal, in raw mode so that bytes pass as they are.
struct Pty {
  int master = -1;
  int slave = -1;

  explicit Pty(int rows) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
      slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    if (slave < 0 || ::tcgetattr(slave, &modes) != 0) {
      if (master >= 0) ::close(master);
      throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    ::cfmakeraw(&modes);
    ::tcsetattr(slave, TCSANOW, &modes);
    setRows(rows);
  }
  ~Pty() {
    ::close(slave);
    if (master >= 0) ::close(master);
  }
  void setRows(int rows) const {
    const winsize size{static_cast<unsigned short>(rows), kScreenColumns, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
  }
};

// Files that take nothing; the failure set here is what the next look at
// them finds, as after a write the viewer made.
struct RefusingFiles final : HostFiles {
  std::optional<int> create(std::string_view) override { return std::nullopt; }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int, std::span<const uint8_t>) override { return 0; }
  void close(int) override {}
  std::string takeFailure() override { return std::exchange(failure, {}); }

  std::string failure;
};

// The host and the machine it serves, on a pseudo-terminal of `rows` rows.
struct HostOnTerminal {
  explicit HostOnTerminal(int rows = kScreenRows, CommandPolicy commands = CommandPolicy::deny)
      : pty(rows), host{tty, presenter, decoder, files, "/bin/sh", commands, modes, Charset::utf8} {
    // A host that waits when it should not fails the test here, not by
    // ctest's time-out.
    ::alarm(10);
    presenter.setSize(rows, kScreenColumns);
    host.attach(machine);
  }
  ~HostOnTerminal() { ::alarm(0); }

  // Types on the terminal, and waits until the host's side can read it.
  void type(std::string_view keys) {
    ASSERT_EQ(::write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd p{pty.slave, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
  }

  // What the host has sent since the last call.
  std::string sent() {
    if (::write(pty.slave, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size()))
      ADD_FAILURE() << "no mark written";
    std::string bytes;
    while (!bytes.ends_with(kMark)) {
      pollfd p{pty.master, POLLIN, 0};
      char buffer[4096];
      const ssize_t n = ::poll(&p, 1, 5000) == 1 ? ::read(pty.master, buffer, sizeof buffer) : -1;
      if (n <= 0) {
        ADD_FAILURE() << "the terminal's side read nothing";
        return bytes;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    bytes.resize(bytes.size() - kMark.size());
    return bytes;
  }

  // The terminal takes a new size and signals it, as a window resized; the
  // Tty holds the signal back until the host's next wait.
  void resize(int rows) {
    pty.setRows(rows);
    std::raise(SIGWINCH);
  }

  // The terminal goes away: its side of the pseudo-terminal is closed.
  void hangUp() {
    ::close(pty.master);
    pty.master = -1;
  }

  Pty pty;
  Tty tty{pty.slave, pty.slave, ""};
  // The built-in description, but for asking where the cursor stands: the
  // test, one thread, cannot answer while the host waits.
  const TerminalDescription description = [] {
    TerminalDescription d = builtInDescription();
    d.askCursor.clear();
    return d;
  }();
  const TerminalModes modes{description, false};
  RefusingFiles files;
  Presenter presenter{PresenterOptions{}};
  // A lone Esc waits ten minutes: no key comes of time passing here.
  KeyDecoder decoder{{}, Charset::utf8, 600'000};
  TerminalHost host;
  PcMachine machine{host};
};

void put(PcMachine& m, int row, int column, std::string_view text, uint8_t attribute) {
  for (const char c : text)
    m.storeVideoWord(m.videoSegment(), static_cast<uint16_t>((row * kScreenColumns + column++) * 2),
                     static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(c)));
}

std::string padded(std::string text, std::size_t width = kScreenColumns) {
  text.resize(width, ' ');
  return text;
}

const std::string kTitle = "The title row";
// The status line: its help area, then the Row and Col fields.
std::string statusRow(const std::string& help, const std::string& row = "0001") {
  return padded(padded(help, layout::kHelpAreaCells) + "Row=" + row + ",Col=001");
}
const std::string kHelp = "Esc=Quit,T=Write";

void drawDocument(PcMachine& m) {
  put(m, 0, 0, padded(kTitle), 0x70);
  for (int r = 1; r < kScreenRows - 1; ++r) put(m, r, 0, padded("Line " + std::to_string(r)), 0x07);
  put(m, kScreenRows - 1, 0, statusRow(kHelp), 0x70);
}

TEST(TerminalHost, AFailedWriteIsNoticedOverTheStatusLineUntilTheNextKey) {
  struct Case {
    const char* how;
    std::string typed;
    bool waited;  // waitKey, else pollKey
    KeyEvent key;
  };
  const Case cases[] = {
      {"a key read", "\x1b[A", true, key::up},
      {"a key check", "j", false, key::ch('j')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    HostOnTerminal t;
    ScreenOfBytes screen;
    drawDocument(t.machine);
    t.host.beforeWait(t.machine);
    screen.feed(t.sent());
    ASSERT_EQ(screen.text(24), statusRow(kHelp));

    // The frame after the write says why, though the machine changed nothing.
    t.files.failure = "read-only file";
    t.host.beforeWait(t.machine);
    screen.feed(t.sent());
    EXPECT_EQ(screen.text(24), statusRow("Not written: read-only file"));
    EXPECT_EQ(t.machine.character(24, 0), 'E') << "the notice went into the machine";
    // It stays over what the viewer draws until a key comes.
    put(t.machine, 24, layout::kHelpAreaCells, "Row=0002", 0x70);
    t.host.beforeWait(t.machine);
    screen.feed(t.sent());
    EXPECT_EQ(screen.text(24), statusRow("Not written: read-only file", "0002"));

    // A key that changes nothing on the screen still takes it away.
    t.type(c.typed);
    EXPECT_EQ(c.waited ? t.host.waitKey() : t.host.pollKey(), c.key);
    t.host.beforeWait(t.machine);
    screen.feed(t.sent());
    EXPECT_EQ(screen.text(24), statusRow(kHelp, "0002"));
  }
}

// A pager's key read where it does nothing (the viewer asks for the next
// key with nothing changed) says which keys do, over the help area, until
// the next key; once a viewing. A key that did something, or one taken by a
// key check (a run scrolling by itself), says nothing.
TEST(TerminalHost, APagersKeyThatDoesNothingShowsTheKeys) {
  HostOnTerminal t;
  ScreenOfBytes screen;
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());

  // q in a prompt: the character is drawn.
  t.type("q");
  EXPECT_EQ(t.host.waitKey(), key::ch('q'));
  put(t.machine, 24, 0, "q", 0x70);
  t.host.beforeKeyRead(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(24), statusRow("qsc=Quit,T=Write"));
  // A space taken by a key check.
  t.type(" ");
  EXPECT_EQ(t.host.pollKey(), key::space);
  t.host.beforeKeyRead(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(24), statusRow("qsc=Quit,T=Write"));

  // Then ? where it does nothing: the keys, until the next key.
  t.type("?");
  EXPECT_EQ(t.host.waitKey(), key::ch('?'));
  t.host.beforeKeyRead(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  // The notice fills the help area, its dots the glyph 0xFA.
  EXPECT_EQ(screen.text(24),
            "Esc quits \u00B7 F finds \u00B7 N goes to line \u00B7 T writes \u00B7 F1-F10 labels"
            "Row=0001,Col=001 ");
  EXPECT_EQ(t.machine.character(24, 0), 'q') << "the notice went into the machine";
  t.type("h");
  EXPECT_EQ(t.host.waitKey(), key::ch('h'));
  t.host.beforeKeyRead(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(24), statusRow("qsc=Quit,T=Write"));
}

// Ctrl+C ends the viewing at once, ahead of the keys typed before it, from
// a key read or a key check alike.
TEST(TerminalHost, CtrlCInterruptsAtOnce) {
  for (const bool waited : {true, false}) {
    SCOPED_TRACE(waited ? "a key read" : "a key check");
    HostOnTerminal t;
    t.type("jj\x03");
    EXPECT_THROW(waited ? t.host.waitKey() : t.host.pollKey(), Interrupted);
  }
}

// A command runs on the normal screen: the alternate one is left before
// the command's screen is drawn, and entered again at the key after it.
TEST(TerminalHost, ACommandRunsOnTheNormalScreen) {
  HostOnTerminal t(kScreenRows, CommandPolicy::allow);
  t.tty.setFullScreen("<enter>", "<exit>");
  t.tty.enterFullScreen();
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  EXPECT_EQ(t.sent().rfind("<enter>", 0), 0u);

  t.machine.scrollWindowUp(0, 0x1F, {0, 0, 24, 79});
  t.machine.setCursorPosition(0, 0);
  const std::string_view tail = "/C true";
  t.host.runProgram("C:\\COMMAND.COM",
                    {reinterpret_cast<const uint8_t*>(tail.data()), tail.size()});
  const std::string before = t.sent();
  ASSERT_NE(before.find("<exit>"), std::string::npos) << before;
  EXPECT_EQ(before.find("<enter>"), std::string::npos) << before;
  // The shell's screen goes up into the history before the command's is drawn.
  EXPECT_LT(before.find("<exit>"), before.find("\x1b[H\x1b[2J"));
  EXPECT_NE(before.find(std::string(kScreenRows, '\n')), std::string::npos);
  EXPECT_FALSE(t.tty.onFullScreen());

  put(t.machine, 1, 0, "Press a key", 0x07);
  t.host.beforeWait(t.machine);
  EXPECT_EQ(t.sent().find("<enter>"), std::string::npos);
  t.type("j");
  EXPECT_EQ(t.host.waitKey(), key::ch('j'));
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  ScreenOfBytes screen("#");
  const std::string after = t.sent();
  EXPECT_NE(after.find("<enter>"), std::string::npos) << after;
  screen.feed(after);
  EXPECT_EQ(screen.text(1), padded("Line 1"));
  EXPECT_TRUE(t.tty.onFullScreen());
  t.tty.leaveFullScreen();
  t.tty.setFullScreen("", "");
}

// On a terminal of 24 rows the document shows rows 1 to 24; a command's
// screen starts on row 0, so it shows rows 0 to 23 until the key after it.
TEST(TerminalHost, ACommandsScreenShowsTheTopRowUntilTheKeyAfterIt) {
  HostOnTerminal t(24);
  ScreenOfBytes screen;
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(0), padded("Line 1"));
  EXPECT_EQ(screen.text(23), statusRow(kHelp));
  EXPECT_EQ(screen.title, kTitle);

  // The viewer clears the screen for the command and puts the cursor at its
  // top; the host says the command did not run; the viewer's message follows.
  t.machine.scrollWindowUp(0, 0x07, {0, 0, 24, 79});
  t.machine.setCursorPosition(0, 0);
  const std::string_view tail = "/C echo from the document";
  t.host.runProgram("C:\\COMMAND.COM",
                    {reinterpret_cast<const uint8_t*>(tail.data()), tail.size()});
  put(t.machine, 1, 0, "Press a key", 0x07);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(0), padded(std::string(kNotRunDenied)));
  EXPECT_EQ(screen.text(1), padded("Press a key"));

  t.type("j");
  EXPECT_EQ(t.host.waitKey(), key::ch('j'));
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  screen.feed(t.sent());
  EXPECT_EQ(screen.text(0), padded("Line 1"));
  EXPECT_EQ(screen.text(23), statusRow(kHelp));
}

// A resize, or the same size signalled again (after a stop the terminal may
// show anything), repaints every cell for the size the terminal has then;
// the host sees the signal in its next wait.
TEST(TerminalHost, AResizeRepaintsEveryCellForTheNewSize) {
  HostOnTerminal t;
  drawDocument(t.machine);
  t.host.beforeWait(t.machine);
  t.sent();
  struct Step {
    int rows;
    std::string top;  // the terminal's top row
  };
  const Step steps[] = {{24, padded("Line 1")}, {25, padded(kTitle)}, {25, padded(kTitle)}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rows);
    t.resize(step.rows);
    t.host.idle();
    ScreenOfBytes screen("#");  // a terminal showing something else
    screen.feed(t.sent());
    EXPECT_EQ(screen.text(0), step.top);
    EXPECT_EQ(screen.text(step.rows - 2), padded("Line 23"));
    EXPECT_EQ(screen.text(step.rows - 1), statusRow(kHelp));
    if (step.rows == 24) {
      EXPECT_EQ(screen.title, kTitle);
    }
  }
}

// Input that ends (the terminal hung up) gives the keys already received
// and then no more, and no call waits for one: not even for the rest of a
// key begun. A key check ends the viewer then as a key read does, so that a
// run that only checks for keys (auto-scroll, the markup's wait) ends too,
// even where the hang-up signal is ignored.
TEST(TerminalHost, InputThatEndsGivesNoKeyAndNoWait) {
  struct Case {
    const char* what;
    std::string typed;
    std::optional<KeyEvent> first, second;  // taken before and after the hang-up
    bool checked;                           // the viewer only checks for keys, else it reads them
  };
  const Case cases[] = {
      {"two keys, read", "jk", key::ch('j'), key::ch('k'), false},
      {"two keys, checked", "jk", key::ch('j'), key::ch('k'), true},
      {"the start of a key, read", "\x1b[", std::nullopt, std::nullopt, false},
      {"the start of a key, checked", "\x1b[", std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOnTerminal t;
    drawDocument(t.machine);
    t.host.beforeWait(t.machine);
    t.sent();
    t.type(c.typed);
    EXPECT_EQ(t.host.pollKey(), c.first);
    t.hangUp();
    const auto next = [&] { return c.checked ? t.machine.checkKey() : t.machine.readKey(); };
    if (c.second) {
      EXPECT_EQ(next(), c.second);
      if (c.checked) t.machine.readKey();  // a check leaves the key waiting
    }
    // What the viewer draws then goes nowhere, and the next key it asks
    // for ends it, as does looking for one again and again.
    put(t.machine, 1, 0, "Line 1 drawn again", 0x07);
    EXPECT_THROW(
        for (int look = 0; look < 3; ++look) {
          if (next()) break;
        },
        InputEnded);
    EXPECT_EQ(t.host.waitKey(), std::nullopt);
  }
}

}  // namespace
}  // namespace tildeshow::test
