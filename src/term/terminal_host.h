#pragma once
// The emulated PC's host for a person at a Unix terminal: keys decoded from
// the terminal, the local clock, files and printers, and the user's shell as
// the command interpreter. It shows the machine's screen through the
// presenter whenever the machine is about to wait.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_consent.h"
#include "image/book.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "term/key_decoder.h"
#include "term/presenter.h"
#include "term/terminal_modes.h"
#include "term/tty.h"

namespace tildeshow {

// Ctrl+C was typed: the front end ends the viewing at once, as an interrupt
// ends a program (exit status 130).
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};
inline constexpr int kInterruptedStatus = 128 + 2;

// What the front end says, over the status line's help area, the first time
// a key that pager users reach for does nothing (code page 437: 0xFA is the
// middle dot).
inline constexpr std::string_view kKeysNotice =
    "Esc quits \xFA F finds \xFA N goes to line \xFA T writes \xFA F1-F10 labels";

class TerminalHost final : public Host {
 public:
  TerminalHost(Tty& tty, Presenter& presenter, KeyDecoder& decoder, HostFiles& files,
               std::string shell, CommandPolicy commands, const TerminalModes& modes,
               Charset charset);

  // The machine this host serves. The host reads its screen to present it
  // (and takes the log of window scrolls it keeps for its front end); the
  // one thing that writes into it is the command question, asked at the
  // PC's 4Bh call by the consent. Where a command's output ended goes back
  // to the PC through cursorAfterProgram.
  void attach(PcMachine& machine) { machine_ = &machine; }
  // A command that names a part of the document's book is shown in place
  // by these (image/book.h), with no question and no shell.
  void showPartsWith(PartsInPlace* parts) { parts_ = parts; }
  // Sends what the machine shows now (the last frame before leaving).
  void present();

  std::optional<KeyEvent> pollKey() override;
  std::optional<KeyEvent> waitKey() override;
  uint32_t ticksSinceMidnight() override;
  // Once the input has ended (the terminal hung up) and every key that came
  // before is taken, throws InputEnded, as the machine's key read does
  // then: a viewer that only polls (auto-scroll) ends too.
  void idle() override;
  void idleUntilTick(uint32_t tick) override;
  void idleUntilKey() override;
  void beforeWait(const PcMachine& machine) override;
  bool beforeKeyWait(const PcMachine& machine) override;
  void beforeKeyRead(const PcMachine& machine) override;
  void dropUnfinishedKey() override;
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override;
  std::optional<CursorPosition> cursorAfterProgram() override;
  std::vector<std::string> environment() override;

 private:
  // idle's sleep: for input, a resize, the key decoder's time-out or this
  // long (-1: no limit).
  void sleepUpTo(int64_t microseconds);
  // Waits up to timeoutUs (-1: no limit) for input, a resize or nothing.
  void waitForInput(int64_t timeoutUs);
  // Reads what the terminal sent; Ctrl+C among it throws Interrupted.
  void readInput();
  void handleResize();
  // A resize, or a write that failed, since the last frame.
  void takeEvents();
  std::optional<std::pair<int, int>> askCursorPosition();
  // Drops what was typed before now: the terminal's unread input and the
  // decoder's keys, once the frame shown is up to date.
  void discardTypedAhead();
  std::optional<KeyEvent> delivered(std::optional<KeyEvent> key);
  // The machine's rows that changed read into cells_; gives which.
  uint32_t takeMachineRows();

  Tty& tty_;
  Presenter& presenter_;
  KeyDecoder& decoder_;
  HostFiles& files_;
  std::string shell_;
  CommandConsent consent_;
  const TerminalModes& modes_;
  Charset charset_;
  // The window title sent last; it stands for the title row while the
  // terminal does not show that row.
  std::optional<std::string> windowTitle_;
  // A title has been set this viewing: the terminal's own is saved.
  bool titled_ = false;
  // The title row it was made from.
  std::array<uint16_t, kScreenColumns> titleRow_{};
  PcMachine* machine_ = nullptr;
  PartsInPlace* parts_ = nullptr;
  // A command's screen shows from its top row (the command asked about is
  // there) until the key after it; a command that ran gives the document's
  // rows back as soon as its output is on the terminal.
  bool commandScreenUntilKey_ = false;
  // A command ran on the normal screen: it shows the command's output and
  // the continue message until the key after it brings back the alternate
  // screen.
  bool commandOnNormalScreen_ = false;
  // Where the last command's output ended, for the PC to take.
  std::optional<CursorPosition> outputEnd_;
  // A pager's key came from a key read (the change count then): the notice
  // of the keys shows if the viewer reads the next key with nothing changed.
  std::optional<uint64_t> pagerKeyAt_;
  bool keysNoticed_ = false;
  uint64_t presentedChange_ = ~uint64_t{0};
  // The bytes of the frame being sent, kept from one frame to the next.
  std::string frame_;
  // The machine's screen as last read, row by row as it changes.
  ScreenCells cells_{};
  bool noticeShown_ = false;
  bool inputEnded_ = false;
  // Why the last write failed, or the keys, over the status line until the
  // next key.
  std::string notice_;
  // After a command: the frame that shows the continue message goes over the
  // command's output; the frame after it repaints everything. Frames that
  // send nothing do not count.
  enum class AfterProgram : uint8_t {
    none,
    messageFrame,
    repaintFrame
  } afterProgram_ = AfterProgram::none;
};

}  // namespace tildeshow
