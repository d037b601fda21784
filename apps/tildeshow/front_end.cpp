#include "front_end.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files.h"
#include "host/shell.h"
#include "host/tick_clock.h"
#include "term/key_decoder.h"
#include "term/presenter.h"
#include "term/presenter_options.h"
#include "term/terminal_host.h"
#include "term/terminal_modes.h"
#include "term/terminfo.h"
#include "term/tty.h"
#include "usage_error.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace tildeshow {
namespace {

// The document window and the status line: the title row may go to the
// window title.
constexpr int kMinimumRows = kScreenRows - 1;

// A host with no keyboard, for the refusal: the viewer never asks for one.
class NoScreenHost final : public Host {
 public:
  std::optional<KeyEvent> pollKey() override { return std::nullopt; }
  std::optional<KeyEvent> waitKey() override { return std::nullopt; }
  uint32_t ticksSinceMidnight() override { return ticksAt(localMicrosecondsSinceMidnight()); }
  void idle() override {}
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view, std::span<const uint8_t>) override {}
  std::vector<std::string> environment() override { return {"COMSPEC=" + userShell()}; }

 private:
  PosixFiles files_;
};

bool utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

int refuseOnStandardOutput(const DocumentImage& image) {
  const Refusal refusal = refuseScreen(image);
  ssize_t ignored = ::write(STDOUT_FILENO, refusal.text.data(), refusal.text.size());
  (void)ignored;
  return refusal.exitCode;
}

}  // namespace

Refusal refuseScreen(const DocumentImage& image) {
  NoScreenHost host;
  PcMachine::Settings settings;
  settings.videoMode = kModeText40Colour;  // no screen the viewer will draw on
  PcMachine machine(host, settings);
  ViewerState state = ViewerState::fromImage(image);
  Viewer v{image, state, machine};
  Refusal refusal;
  try {
    refusal.exitCode = run(v);
  } catch (const InputEnded&) {
    refusal.exitCode = machine.exitCode().value_or(0);
  }
  const bool utf8 = utf8Locale();
  refusal.text.assign(static_cast<size_t>(machine.beeps()), '\a');
  // The rows the machine's DOS output wrote, up to the cursor's row.
  const int lastRow = machine.cursor().column > 0 ? machine.cursor().row : machine.cursor().row - 1;
  for (int r = 0; r <= lastRow && r < kScreenRows; ++r) {
    int end = kScreenColumns;
    while (end > 0 && (machine.character(r, end - 1) == ' ' || machine.character(r, end - 1) == 0))
      --end;
    for (int c = 0; c < end; ++c) refusal.text += glyphText(machine.character(r, c), utf8);
    refusal.text += '\n';
  }
  return refusal;
}

int showDocument(const DocumentImage& image, CommandPolicy commands, bool mouse) {
  if (!isatty(STDOUT_FILENO)) return refuseOnStandardOutput(image);
  // A terminal too small for the document window and the status line is
  // refused before anything is written to it.
  winsize startSize{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &startSize) == 0 && startSize.ws_row > 0 &&
      startSize.ws_col > 0 &&
      (startSize.ws_row < kMinimumRows || startSize.ws_col < kScreenColumns)) {
    std::fprintf(stderr, "tildeshow: the terminal is %dx%d; the viewer needs at least %dx%d\n",
                 startSize.ws_col, startSize.ws_row, kScreenColumns, kMinimumRows);
    return 2;
  }
  int in = STDIN_FILENO;
  if (!isatty(in)) {
    in = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (in < 0) return refuseOnStandardOutput(image);
  }
  const TerminalDescription description = describeTerminal(STDOUT_FILENO);
  const TerminalModes modes(description, mouse);
  const int startRows = startSize.ws_row > 0 ? startSize.ws_row : kScreenRows;
  Tty tty(in, STDOUT_FILENO, modes.normal(startRows), modes.viewing());
  const auto size = tty.size();
  if (!size || size->first < kMinimumRows || size->second < kScreenColumns)
    return refuseOnStandardOutput(image);

  PresenterOptions options = presenterOptionsFor(description, modes.regionRestorable());
  options.colours = colourDepthFor(description);
  options.utf8 = utf8Locale();
  Presenter presenter(options);
  presenter.setSize(size->first, size->second);
  KeyDecoder decoder(description.keys, options.utf8, escTimeoutFrom(std::getenv("ESCDELAY")));
  decoder.reportWheel(mouse);
  PosixFiles files(".", PrinterCommands::fromEnvironment());
  TerminalHost host(tty, presenter, decoder, files, userShell(), commands, modes, options.utf8);

  PcMachine::Settings settings;
  settings.videoMode =
      options.colours == ColourDepth::monochrome ? kModeText80Mono : kModeText80Colour;
  PcMachine machine(host, settings);
  host.attach(machine);
  ViewerState state = ViewerState::fromImage(image);
  Viewer v{image, state, machine};

  if (!tty.enterRaw()) return refuseOnStandardOutput(image);
  int status = 0;
  try {
    status = run(v);
  } catch (const InputEnded&) {
    status = 0;  // the terminal went away: nothing more to show
  }
  // The screen as the viewer left it: rows kept, the cursor where it put it.
  host.present();
  tty.leaveRaw();
  // Below the last screen, so the reader knows why it may have looked off.
  if (!description.missing.empty())
    cli::printError(description.missing + "; shown with ANSI sequences");
  return status;
}

}  // namespace tildeshow
