#include "term/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/shell.h"
#include "host/tick_clock.h"
#include "image/image_layout.h"
#include "image/status_notice.h"

extern char** environ;

namespace tildeshow {
namespace {

// The keys a pager's reader reaches for that the viewer has no use for
// (Ctrl+C, which they also reach for, ends the viewing).
bool pagerKey(KeyEvent k) {
  constexpr std::string_view kPagerKeys = "qQ/?h :";
  return k.charCode != 0 &&
         kPagerKeys.find(static_cast<char>(k.charCode)) != std::string_view::npos;
}

constexpr KeyEvent kCtrlC{0x03, 0x2E};

}  // namespace

TerminalHost::TerminalHost(Tty& tty, Presenter& presenter, KeyDecoder& decoder, HostFiles& files,
                           std::string shell, CommandPolicy commands, const TerminalModes& modes,
                           Charset charset)
    : tty_(tty),
      presenter_(presenter),
      decoder_(decoder),
      files_(files),
      shell_(std::move(shell)),
      consent_(commands),
      modes_(modes),
      charset_(charset) {}

void TerminalHost::present() {
  if (machine_ == nullptr) return;
  if (afterProgram_ == AfterProgram::repaintFrame) {
    presenter_.invalidate();
    afterProgram_ = AfterProgram::none;
  }
  presentedChange_ = machine_->changeCount();
  const std::vector<WindowScroll> scrolls = machine_->takeWindowScrolls();
  uint32_t changed = takeMachineRows();
  // A notice goes over a copy, and its row is looked at again in the frame
  // that takes it away.
  ScreenCells noticed;
  if (!notice_.empty()) {
    noticed = cells_;
    overlayNotice(noticed, notice_);
  }
  if (!notice_.empty() || noticeShown_) changed |= uint32_t{1} << layout::kStatusRow;
  noticeShown_ = !notice_.empty();
  const ScreenCells& cells = notice_.empty() ? cells_ : noticed;
  frame_.clear();
  presenter_.appendFrame(frame_, cells, machine_->cursor(), scrolls, changed);
  const bool drew = !frame_.empty();
  // The title is made again only when the title row has changed; the
  // normal screen a command ran on keeps the shell's.
  if (presenter_.firstRow() > 0 && !commandOnNormalScreen_ &&
      (!windowTitle_ || !std::equal(titleRow_.begin(), titleRow_.end(), cells.begin()))) {
    std::copy_n(cells.begin(), titleRow_.size(), titleRow_.begin());
    if (std::string title = titleOf(cells, charset_); title != windowTitle_) {
      const std::string set = modes_.windowTitle(title);
      if (!set.empty() && !titled_) {
        // The terminal's own title is saved first, and given back on every
        // way out from now on.
        titled_ = true;
        frame_ += kSaveTitle;
        tty_.setRawBytes(modes_.viewing(true));
        tty_.setResetBytes(modes_.normal(presenter_.rows(), true));
      }
      frame_ += set;
      windowTitle_ = std::move(title);
    }
  }
  if (!frame_.empty()) tty_.write(frame_);
  if (drew && afterProgram_ == AfterProgram::messageFrame)
    afterProgram_ = AfterProgram::repaintFrame;
}

uint32_t TerminalHost::takeMachineRows() {
  const uint32_t changed = machine_->takeChangedRows();
  for (int r = 0; r < kScreenRows; ++r)
    if ((changed >> r & 1) != 0)
      machine_->readRow(
          r, std::span<uint16_t, kScreenColumns>(&cells_[r * kScreenColumns], kScreenColumns));
  return changed;
}

void TerminalHost::takeEvents() {
  if (Tty::takeResize()) handleResize();
  if (std::string failure = files_.takeFailure(); !failure.empty()) {
    notice_ = writeFailureNotice(failure);
    presentedChange_ = ~uint64_t{0};
  }
}

void TerminalHost::beforeWait(const PcMachine& machine) {
  takeEvents();
  if (machine.changeCount() != presentedChange_) present();
}

bool TerminalHost::beforeKeyWait(const PcMachine& machine) {
  // Keys that came together (typed ahead, pasted, a wheel notch) draw one
  // frame, after the last of them: what the terminal has sent already is
  // decoded first. Bytes that only begin a key do not hold the frame back.
  if (!decoder_.hasKey() && !inputEnded_) waitForInput(0);
  if (!decoder_.hasKey()) {
    beforeWait(machine);
    return false;
  }
  takeEvents();
  return true;
}

void TerminalHost::handleResize() {
  if (const auto size = tty_.size()) {
    presenter_.setSize(size->first, size->second);
    tty_.setResetBytes(modes_.normal(size->first, titled_));
  }
  windowTitle_.reset();  // after a stop, the shell may have set another
  presenter_.invalidate();
  present();
}

void TerminalHost::readInput() {
  uint8_t buffer[256];
  const ssize_t n = ::read(tty_.inFd(), buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)), steadyMilliseconds());
    // At once, before any key typed ahead of it.
    if (decoder_.holds(kCtrlC)) throw Interrupted();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputEnded_ = true;
  }
}

void TerminalHost::waitForInput(int64_t timeoutUs) {
  pollfd p{tty_.inFd(), POLLIN, 0};
  timespec limit{static_cast<time_t>(timeoutUs / 1'000'000), (timeoutUs % 1'000'000) * 1000L};
  // Once the input has ended only the time is waited for.
  const int r = ppoll(&p, inputEnded_ ? 0 : 1, timeoutUs < 0 ? nullptr : &limit, &Tty::waitMask());
  if (r < 0 && errno == EINTR) {
    if (Tty::takeResize()) handleResize();
  } else if (r > 0) {
    if (p.revents & POLLIN) {
      readInput();
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      inputEnded_ = true;
    }
  }
  decoder_.advance(steadyMilliseconds());
}

// A key ends a notice, the screen of a command that did not run, and the
// normal screen a command ran on.
std::optional<KeyEvent> TerminalHost::delivered(std::optional<KeyEvent> key) {
  if (key && !notice_.empty()) {
    notice_.clear();
    presentedChange_ = ~uint64_t{0};
  }
  if (key && commandOnNormalScreen_) {
    commandOnNormalScreen_ = false;
    // Entering saves the attributes with the cursor, for leaving to give
    // back: the terminal's own, not the continue message's.
    tty_.write(modes_.description().resetAttributes);
    tty_.enterFullScreen();
    windowTitle_.reset();
    presenter_.invalidate();
    presentedChange_ = ~uint64_t{0};
  }
  if (key && commandScreenUntilKey_) {
    commandScreenUntilKey_ = false;
    presenter_.showTopRow(false);
    presentedChange_ = ~uint64_t{0};
  }
  return key;
}

std::optional<KeyEvent> TerminalHost::pollKey() {
  pagerKeyAt_.reset();
  if (!decoder_.hasKey() && !inputEnded_) waitForInput(0);
  return delivered(decoder_.next());
}

std::optional<KeyEvent> TerminalHost::waitKey() {
  for (;;) {
    if (auto k = decoder_.next()) {
      if (!keysNoticed_ && machine_ != nullptr && pagerKey(*k))
        pagerKeyAt_ = machine_->changeCount();
      return delivered(k);
    }
    if (inputEnded_) return std::nullopt;
    int64_t timeoutUs = -1;
    if (const auto deadline = decoder_.deadlineMs()) {
      const uint64_t now = steadyMilliseconds();
      timeoutUs = *deadline > now ? static_cast<int64_t>(*deadline - now) * 1000 : 0;
    }
    waitForInput(timeoutUs);
  }
}

void TerminalHost::beforeKeyRead(const PcMachine& machine) {
  // The pager's key did nothing: the viewer reads the next key at once.
  if (pagerKeyAt_ == machine.changeCount()) {
    keysNoticed_ = true;
    notice_ = kKeysNotice;
    presentedChange_ = ~uint64_t{0};
  }
  pagerKeyAt_.reset();
}

void TerminalHost::dropUnfinishedKey() {
  decoder_.dropPending();
}

uint32_t TerminalHost::ticksSinceMidnight() {
  pagerKeyAt_.reset();
  return ticksAt(localMicrosecondsSinceMidnight());
}

void TerminalHost::idle() {
  sleepUpTo(static_cast<int64_t>(microsecondsToNextTick(localMicrosecondsSinceMidnight())));
}

void TerminalHost::idleUntilTick(uint32_t tick) {
  sleepUpTo(static_cast<int64_t>(microsecondsToTick(localMicrosecondsSinceMidnight(), tick)));
}

void TerminalHost::idleUntilKey() {
  // Once the input has ended only a key decoded already can come.
  sleepUpTo(inputEnded_ ? 0 : -1);
}

void TerminalHost::sleepUpTo(int64_t microseconds) {
  pagerKeyAt_.reset();
  // A viewer that polls (auto-scroll, the markup's key wait) would go on for
  // ever once no key can come: it ends as one reading a key does, once the
  // keys that came before are taken.
  if (inputEnded_ && !decoder_.hasKey()) throw InputEnded();
  // Keys already decoded do not end the sleep: a viewer waiting for the
  // clock does not look at them, and one polling the keyboard has taken them.
  // To the microsecond: a scroll step then follows its tick at once.
  int64_t timeoutUs = microseconds;
  if (const auto deadline = decoder_.deadlineMs()) {
    const uint64_t now = steadyMilliseconds();
    const int64_t untilDeadline =
        *deadline > now ? static_cast<int64_t>(*deadline - now) * 1000 : 0;
    timeoutUs = timeoutUs < 0 ? untilDeadline : std::min(timeoutUs, untilDeadline);
  }
  waitForInput(timeoutUs);
}

std::vector<std::string> TerminalHost::environment() {
  return offeredEnvironment(shell_, ::environ);
}

std::optional<std::pair<int, int>> TerminalHost::askCursorPosition() {
  if (modes_.description().askCursor.empty()) return std::nullopt;
  tty_.write(modes_.description().askCursor);
  std::string reply;
  const uint64_t deadline = steadyMilliseconds() + 1000;
  for (;;) {
    const uint64_t now = steadyMilliseconds();
    if (now >= deadline) return std::nullopt;
    pollfd p{tty_.inFd(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[64];
    const ssize_t n = ::read(tty_.inFd(), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(n));
    // ESC [ row ; column R; anything typed before it is dropped.
    const size_t end = reply.find('R');
    const size_t start = reply.rfind("\x1b[", end);
    if (end == std::string::npos || start == std::string::npos) continue;
    int row = 0, column = 0;
    if (std::sscanf(reply.c_str() + start, "\x1b[%d;%dR", &row, &column) == 2 && row > 0 &&
        column > 0)
      return std::pair<int, int>{row - 1, column - 1};
    reply.erase(0, end + 1);
  }
}

void TerminalHost::discardTypedAhead() {
  present();
  tcflush(tty_.inFd(), TCIFLUSH);
  decoder_.clear();
}

void TerminalHost::runProgram(std::string_view path, std::span<const uint8_t> tailText) {
  if (machine_ == nullptr) return;  // no screen to ask on
  pagerKeyAt_.reset();
  if (parts_ != nullptr && parts_->show(tailText)) return;
  presenter_.showTopRow(true);
  const std::optional<std::string> approved =
      consent_.decide(*machine_, tailText, [this] { discardTypedAhead(); });
  if (!approved) {
    commandScreenUntilKey_ = true;
    return;
  }
  const std::vector<std::string> argv = programArguments(shell_, path, *approved);

  // The command writes over what the machine shows, from its cursor on, in
  // the colours of the cell there; the terminal is in its normal mode. It
  // runs on the normal screen, as a pager's shell escape does: the shell's
  // screen goes up into the terminal's history and the command's screen is
  // drawn below it.
  if (tty_.onFullScreen()) {
    tty_.write(presenter_.releaseScrollRegion());
    tty_.leaveFullScreen();
    commandOnNormalScreen_ = true;
    tty_.write(modes_.screenIntoHistory(presenter_.rows()));
    presenter_.invalidate();
  }
  present();
  tty_.write(presenter_.releaseScrollRegion());
  tty_.leaveRaw();
  const CursorPosition at = machine_->cursor();
  tty_.write(presenter_.styleOf(machine_->attribute(at.row, at.column)));
  Tty::ignoreInterrupts(true);
  runAndWait(argv, tty_.inFd(), &Tty::commandRunning);
  Tty::ignoreInterrupts(false);
  tty_.enterRaw(false);
  tcflush(tty_.inFd(), TCIFLUSH);  // keys meant for the command are not ours

  // The machine goes on where the output ended, so the continue message
  // follows it; the terminal keeps the output until the next full repaint.
  presenter_.forgetStyle();
  windowTitle_.reset();  // the normal mode gave the old title back
  const auto position = askCursorPosition();
  // The terminal's rows stand for the document's again: the continue
  // message follows the output on the same terminal row.
  presenter_.showTopRow(false);
  if (!position) {
    presenter_.invalidate();
    return;
  }
  int row = position->first + presenter_.firstRow();
  if (row > kScreenRows - 1) {
    // Output that ended below the emulated screen is scrolled up into it:
    // with ind at the bottom row where the terminal has no count.
    const TerminalDescription& d = modes_.description();
    const int lines = row - (kScreenRows - 1);
    std::string scroll = scrollUp(d, lines);
    if (scroll.empty()) {
      scroll = moveCursor(d, presenter_.rows() - 1, 0);
      for (int i = 0; i < lines; ++i) scroll += d.scrollForward;
      scroll += moveCursor(d, kScreenRows - 1 - presenter_.firstRow(), position->second);
    }
    tty_.write(scroll);
    row = kScreenRows - 1;
  }
  const int column = std::min(position->second, kScreenColumns - 1);
  outputEnd_ = CursorPosition{static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
  // The terminal shows the machine's cells as far as the presenter is
  // concerned: the output over them goes with the repaint after the message.
  takeMachineRows();
  presenter_.adopt(cells_, *outputEnd_);
  presentedChange_ = machine_->changeCount();
  afterProgram_ = AfterProgram::messageFrame;
}

std::optional<CursorPosition> TerminalHost::cursorAfterProgram() {
  return std::exchange(outputEnd_, std::nullopt);
}

}  // namespace tildeshow
