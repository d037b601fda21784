#pragma once
// The terminal device: raw mode with flow control off (Ctrl+S must reach the
// viewer), its size, whole writes, and the restoring of its normal mode on
// every way out: a normal end, an error, a terminating signal and a crash.

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string_view>
#include <utility>

namespace tildeshow {

class Tty {
 public:
  // `resetBytes` are written whenever the normal mode comes back (attributes
  // reset, margins back on), `rawBytes` whenever raw mode begins (margins
  // off), at the start, after a command and after a stop.
  Tty(int inFd, int outFd, std::string_view resetBytes, std::string_view rawBytes = {});
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // The terminal's alternate screen, entered and left by these bytes (smcup,
  // rmcup): raw mode enters it, and leaving raw mode, a stop and every
  // signal that ends the process leave it, so the shell's screen comes back
  // as it was. Empty: the viewer draws on the normal screen.
  void setFullScreen(std::string_view enter, std::string_view exit);

  // Raw mode, on the alternate screen unless `fullScreen` is false; the
  // normal mode is saved the first time.
  bool enterRaw(bool fullScreen = true);
  // The saved normal mode, and the reset bytes; the normal screen.
  void leaveRaw();
  // To the alternate screen or back to the normal one, in raw mode: a
  // command's screen is on the normal one.
  void enterFullScreen();
  void leaveFullScreen();
  bool onFullScreen() const;
  // The bytes from now on (the terminal's size has changed, a title was set).
  void setResetBytes(std::string_view bytes);
  void setRawBytes(std::string_view bytes);

  int inFd() const { return in_; }
  int outFd() const { return out_; }
  // Rows and columns; empty when the size cannot be read.
  std::optional<std::pair<int, int>> size() const;
  // Writes everything, as one write where the terminal takes it.
  void write(std::string_view bytes) const;

  // SIGWINCH arrived since the last call.
  static bool takeResize();
  // The signal mask to wait with: SIGWINCH is blocked except while waiting.
  static const sigset_t& waitMask();

  // While a program runs, SIGINT and SIGQUIT go to it, not to us.
  static void ignoreInterrupts(bool ignore);
  // The process group of a document's command while it runs (0: none): a
  // signal that ends the viewer hangs it up first.
  static void commandRunning(pid_t group);

 private:
  int in_;
  int out_;
  bool raw_ = false;
};

}  // namespace tildeshow
