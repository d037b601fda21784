#include "term/tty.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tildeshow {
namespace {

// What a signal handler needs to put the terminal back: only plain data, and
// only async-signal-safe calls on it.
struct RestoreState {
  int fd = -1;
  int outFd = -1;
  termios normal{};
  bool saved = false;
  bool raw = false;
  termios rawModes{};
  char reset[64] = {};
  size_t resetLength = 0;
  // Bytes went out since the reset bytes last did: before a command runs
  // the viewer sets the colours its output starts in.
  volatile sig_atomic_t written = 0;
};
RestoreState g_restore;
volatile sig_atomic_t g_resized = 0;
sigset_t g_waitMask;
struct sigaction g_savedInt, g_savedQuit;

// `ending`: the process is about to end, so attributes it set for a
// command are reset too; a stop while a command runs leaves them to it.
void restoreTerminal(bool ending) {
  if (!g_restore.saved) return;
  const bool wasRaw = g_restore.raw;
  if (wasRaw) {
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.normal);
    g_restore.raw = false;
  }
  if (wasRaw || (ending && g_restore.written)) {
    ssize_t ignored = ::write(g_restore.outFd, g_restore.reset, g_restore.resetLength);
    (void)ignored;
    g_restore.written = 0;
  }
}

// Terminating and crash signals: restore, then let the signal act as it would have.
void onFatalSignal(int signal) {
  const int savedErrno = errno;
  restoreTerminal(true);
  errno = savedErrno;
  raise(signal);  // the handler was reset to the default on entry
}

void onResize(int) {
  g_resized = 1;
}

// Stopped from outside (Ctrl+Z is a key in raw mode): the normal mode while
// stopped, raw mode and a full repaint when continued.
void onStop(int) {
  const int savedErrno = errno;
  const bool wasRaw = g_restore.raw;
  restoreTerminal(false);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = onStop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  if (wasRaw) {
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.rawModes);
    g_restore.raw = true;
  }
  g_resized = 1;  // the screen may have been used meanwhile
  errno = savedErrno;
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGTRAP};

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction fatal {};
  fatal.sa_handler = onFatalSignal;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (int s : kFatalSignals) sigaction(s, &fatal, nullptr);

  struct sigaction resize {};
  resize.sa_handler = onResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  // SIGWINCH is held back except while waiting in ppoll, so none is missed.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigprocmask(SIG_BLOCK, &block, &g_waitMask);
  sigdelset(&g_waitMask, SIGWINCH);
}

}  // namespace

Tty::Tty(int inFd, int outFd, std::string resetBytes) : in_(inFd), out_(outFd) {
  const size_t n = std::min(resetBytes.size(), sizeof g_restore.reset);
  std::memcpy(g_restore.reset, resetBytes.data(), n);
  g_restore.resetLength = n;
  g_restore.fd = in_;
  g_restore.outFd = out_;
  installHandlers();
}

Tty::~Tty() {
  leaveRaw();
}

bool Tty::enterRaw() {
  if (!g_restore.saved) {
    if (tcgetattr(in_, &g_restore.normal) != 0) return false;
    g_restore.saved = true;
  }
  termios raw = g_restore.normal;
  cfmakeraw(&raw);  // also clears IXON: Ctrl+S and Ctrl+Q are keys
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_restore.rawModes = raw;
  if (tcsetattr(in_, TCSADRAIN, &raw) != 0) return false;
  g_restore.raw = raw_ = true;
  return true;
}

void Tty::leaveRaw() {
  if (!raw_) return;
  raw_ = false;
  restoreTerminal(false);
}

std::optional<std::pair<int, int>> Tty::size() const {
  winsize w{};
  if (ioctl(out_, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return std::nullopt;
  return std::pair<int, int>{w.ws_row, w.ws_col};
}

void Tty::write(std::string_view bytes) const {
  g_restore.written = 1;
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;  // the terminal has gone; a hangup signal follows
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool Tty::takeResize() {
  const bool r = g_resized != 0;
  g_resized = 0;
  return r;
}

const sigset_t& Tty::waitMask() {
  return g_waitMask;
}

void Tty::ignoreInterrupts(bool ignore) {
  if (ignore) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &g_savedInt);
    sigaction(SIGQUIT, &ign, &g_savedQuit);
  } else {
    sigaction(SIGINT, &g_savedInt, nullptr);
    sigaction(SIGQUIT, &g_savedQuit, nullptr);
  }
}

}  // namespace tildeshow
