#include "term/tty.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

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
  char reset[256] = {};
  size_t resetLength = 0;
  char rawBytes[64] = {};
  size_t rawLength = 0;
  char enterFull[64] = {};
  size_t enterFullLength = 0;
  char exitFull[64] = {};
  size_t exitFullLength = 0;
  // The alternate screen is shown.
  volatile sig_atomic_t full = 0;
  // Bytes went out since the reset bytes last did: before a command runs
  // the viewer sets the colours its output starts in.
  volatile sig_atomic_t written = 0;
};
RestoreState g_restore;
volatile sig_atomic_t g_resized = 0;
// The process group of the document's command while one runs, else 0.
volatile sig_atomic_t g_commandGroup = 0;
sigset_t g_waitMask;
struct sigaction g_savedInt, g_savedQuit;

// `ending`: the process is about to end, so attributes it set for a
// command are reset too; a stop while a command runs leaves them to it.
void restoreTerminal(bool ending) {
  if (!g_restore.saved) return;
  const bool wasRaw = g_restore.raw;
  // Ending, the saved modes come back even when a command changed them.
  if (wasRaw || ending) {
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.normal);
    g_restore.raw = false;
  }
  if (wasRaw || (ending && g_restore.written)) {
    ssize_t ignored = ::write(g_restore.outFd, g_restore.reset, g_restore.resetLength);
    (void)ignored;
    g_restore.written = 0;
  }
  if (g_restore.full) {
    g_restore.full = 0;
    ssize_t ignored = ::write(g_restore.outFd, g_restore.exitFull, g_restore.exitFullLength);
    (void)ignored;
  }
}

void writeRawBytes() {
  ssize_t ignored = ::write(g_restore.outFd, g_restore.rawBytes, g_restore.rawLength);
  (void)ignored;
}

// The flag changes before the bytes go: a signal between the two acts as
// if they had gone.
void enterFull() {
  if (g_restore.full || g_restore.enterFullLength == 0) return;
  g_restore.full = 1;
  ssize_t ignored = ::write(g_restore.outFd, g_restore.enterFull, g_restore.enterFullLength);
  (void)ignored;
}

// Copies bytes into one of the fixed buffers a signal handler reads.
template <std::size_t N>
void keep(char (&buffer)[N], size_t& length, std::string_view bytes) {
  length = std::min(bytes.size(), N);
  if (length > 0) std::memcpy(buffer, bytes.data(), length);  // none may come as a null view
}

// A command still running when the viewer has to end is hung up, as a
// closing terminal would, and given half a second to go; what is left of
// its process group then (a command that ignores the hangup, or whatever it
// started in the background) is killed, so that nothing of it outlives the
// viewer or writes after the shell's prompt. The terminal is ours again
// after it.
void endCommand() {
  const pid_t group = g_commandGroup;
  if (group <= 0) return;
  kill(-group, SIGHUP);
  kill(-group, SIGCONT);  // a stopped command gets the hangup too
  constexpr int kWaitSteps = 50;
  const timespec step{0, 10'000'000};  // 10 ms, half a second in all
  for (int i = 0; i < kWaitSteps; ++i) {
    waitpid(group, nullptr, WNOHANG);  // the command itself, once it has ended
    if (kill(-group, 0) != 0) break;   // nothing of the group is left
    nanosleep(&step, nullptr);
  }
  if (kill(-group, 0) == 0) kill(-group, SIGKILL);
  if (g_restore.fd >= 0 && tcgetpgrp(g_restore.fd) == group) tcsetpgrp(g_restore.fd, getpgrp());
  g_commandGroup = 0;
}

// Signals that end the process: restore, then let the signal act as it would have.
void onFatalSignal(int signal) {
  const int savedErrno = errno;
  endCommand();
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
  const bool wasFull = g_restore.full;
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
  // The screen may have been used meanwhile: the viewer's is painted again.
  // A command's output, stopped with it, stays as the terminal has it.
  if (wasRaw) {
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.rawModes);
    g_restore.raw = true;
    if (wasFull) enterFull();
    writeRawBytes();
    g_resized = 1;
  }
  errno = savedErrno;
}

// Every signal whose default action ends the process and that can be caught
// (the real-time signals besides).
constexpr int kFatalSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,  SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction fatal {};
  fatal.sa_handler = onFatalSignal;
  fatal.sa_flags = SA_RESETHAND;
  // One handler at a time; taking the terminal back from a command's group
  // must not stop the viewer.
  sigemptyset(&fatal.sa_mask);
  for (int s : kFatalSignals) sigaddset(&fatal.sa_mask, s);
  sigaddset(&fatal.sa_mask, SIGTTOU);
  std::vector<int> fatalSignals(std::begin(kFatalSignals), std::end(kFatalSignals));
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) fatalSignals.push_back(s);
  for (int s : fatalSignals) {
    // A signal ignored or handled already keeps that: ignored from the
    // start (nohup, a background job) or turned into a failure elsewhere.
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0)
      continue;
    sigaction(s, &fatal, nullptr);
  }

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

Tty::Tty(int inFd, int outFd, std::string_view resetBytes, std::string_view rawBytes)
    : in_(inFd), out_(outFd) {
  keep(g_restore.reset, g_restore.resetLength, resetBytes);
  keep(g_restore.rawBytes, g_restore.rawLength, rawBytes);
  g_restore.fd = in_;
  g_restore.outFd = out_;
  installHandlers();
}

Tty::~Tty() {
  leaveRaw();
}

void Tty::setFullScreen(std::string_view enter, std::string_view exit) {
  keep(g_restore.enterFull, g_restore.enterFullLength, enter);
  keep(g_restore.exitFull, g_restore.exitFullLength, exit);
}

bool Tty::enterRaw(bool fullScreen) {
  if (!g_restore.saved) {
    if (tcgetattr(in_, &g_restore.normal) != 0) return false;
    g_restore.saved = true;
  }
  termios raw = g_restore.normal;
  cfmakeraw(&raw);  // also clears IXON: Ctrl+S and Ctrl+Q are keys
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The suspend character stops the viewer as it stops every full-screen
  // program; interrupt and quit stay keys.
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  g_restore.rawModes = raw;
  if (tcsetattr(in_, TCSADRAIN, &raw) != 0) return false;
  g_restore.raw = raw_ = true;
  if (fullScreen) enterFull();
  writeRawBytes();
  return true;
}

void Tty::enterFullScreen() {
  enterFull();
}

void Tty::leaveFullScreen() {
  if (!g_restore.full) return;
  g_restore.full = 0;
  write({g_restore.exitFull, g_restore.exitFullLength});
}

bool Tty::onFullScreen() const {
  return g_restore.full != 0;
}

namespace {
// A signal handler reads them: none comes while they change.
template <std::size_t N>
void keepBlocked(char (&buffer)[N], size_t& length, std::string_view bytes) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  keep(buffer, length, bytes);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}
}  // namespace

void Tty::setResetBytes(std::string_view bytes) {
  keepBlocked(g_restore.reset, g_restore.resetLength, bytes);
}

void Tty::setRawBytes(std::string_view bytes) {
  keepBlocked(g_restore.rawBytes, g_restore.rawLength, bytes);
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

void Tty::commandRunning(pid_t group) {
  g_commandGroup = group;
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
