#pragma once
// The emulated PC's host in a Windows console: keys read from the console
// as BIOS key words, the BIOS clock from the local time at the start and
// the performance counter since, files through Windows, and the command
// interpreter COMSPEC names (cmd.exe) for a document's commands, asked
// about as in the terminal. Before every wait it writes the cells that
// changed into the session's 80x25 screen buffer, moves the console's
// cursor to the PC's and gives the console window the title row's text; a
// write that came to nothing says why over the status line, as in the
// terminal.

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/command_consent.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "wincon/console_screen.h"
#include "wincon/console_session.h"

namespace tildeshow {

class PartsInPlace;

class ConsoleHost final : public Host {
 public:
  ConsoleHost(ConsoleSession& session, HostFiles& files, CommandPolicy commands);

  // The machine this host shows; the command question is asked on it.
  void attach(PcMachine& machine) { machine_ = &machine; }
  // A command that names a part of the document's book is shown in place
  // by these (image/book.h), with no question and no program started.
  void showPartsWith(PartsInPlace* parts) { parts_ = parts; }
  // Writes what the machine shows now.
  void present();

  std::optional<KeyEvent> pollKey() override;
  std::optional<KeyEvent> waitKey() override;
  uint32_t ticksSinceMidnight() override;
  void idle() override;
  void beforeWait(const PcMachine& machine) override;
  bool beforeKeyWait(const PcMachine& machine) override;
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override;
  std::optional<CursorPosition> cursorAfterProgram() override;
  std::vector<std::string> environment() override;

 private:
  // Takes the key events that have arrived, waiting at most `timeoutMs`
  // (0: not at all, -1: for one) for the first.
  void readInput(int timeoutMs);
  uint64_t microsecondsSinceMidnight() const;
  // A write that failed since the last frame: its notice.
  void takeFailure();
  // A key ends the notice of a failed write.
  std::optional<KeyEvent> delivered();

  ConsoleSession& session_;
  HostFiles& files_;
  CommandConsent consent_;
  PcMachine* machine_ = nullptr;
  PartsInPlace* parts_ = nullptr;
  ConsoleScreen screen_;
  std::deque<KeyEvent> keys_;
  bool inputEnded_ = false;
  uint64_t presentedChange_ = ~uint64_t{0};
  std::optional<CursorPosition> shownCursor_;
  std::array<uint16_t, kScreenColumns> titleRow_{};
  bool titleKnown_ = false;
  // The clock: local time at the start, and the counter then.
  uint64_t startMicroseconds_ = 0;
  int64_t startCount_ = 0;
  int64_t countsPerSecond_ = 1;
  // After a command: its output stays under the frame that shows the
  // continue message; the frame after that one writes every cell.
  enum class AfterProgram : uint8_t { none, messageFrame, repaintFrame };
  AfterProgram afterProgram_ = AfterProgram::none;
  std::optional<CursorPosition> outputEnd_;
  // Why the last write failed, over the status line until the next key.
  std::string notice_;
};

}  // namespace tildeshow
