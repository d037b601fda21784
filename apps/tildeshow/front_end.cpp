#include "front_end.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/files.h"
#include "host/shell.h"
#include "host/tick_clock.h"
#include "image/image_layout.h"
#include "platform/cp437_text.h"
#include "platform/reader_text.h"
#include "platform/visible_text.h"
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

int refuseOnStandardOutput(const DocumentImage& image) {
  const Refusal refusal = refuseScreen(image);
  ssize_t ignored = ::write(STDOUT_FILENO, refusal.text.data(), refusal.text.size());
  (void)ignored;
  return refusal.exitCode;
}

// Into a pipe or a file, as a pager does: the text, not a screen. The
// reader's text, as a page read from the top shows it, in the locale's
// character set; or as stored. A book's contents gives the whole text, its
// parts' one after the other.
int writeText(const DocumentImage& image, bool markup, const BookReader& book) {
  std::vector<std::span<const uint8_t>> texts{image.text()};
  const BookRead parts = bookPartsOf(image, book);
  if (parts.whole()) {
    texts.clear();
    for (std::size_t k = 0; k < parts.parts.size(); ++k)
      texts.push_back(partOwnText(parts.parts[k], static_cast<int>(k + 1),
                                  static_cast<int>(parts.parts.size())));
  }
  std::string out;
  for (const std::span<const uint8_t> text : texts)
    out += markup ? cp437ToUtf8(text)
                  : readerTextIn(readerText(text, {true, layout::kWindowRows}), localeCharset());
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) throw cli::UsageError("cannot write the text to standard output");
  return 0;
}

// The viewer on the terminal once its raw mode is entered; the status it
// ends with. A frame of its own: the machine and the presenter take the stack
// that reading the terminal's description took before them.
[[gnu::noinline]] int runOnTerminal(const DocumentImage& image, const ViewSettings& settings,
                                    const BookReader& book, const TerminalDescription& description,
                                    const TerminalModes& modes, Tty& tty,
                                    std::pair<int, int> size) {
  const Charset charset = localeCharset();
  PresenterOptions options = presenterOptionsFor(description, modes.regionRestorable());
  options.colours = colourDepthFor(description);
  options.charset = charset;
  PcMachine::Settings machineSettings;
  machineSettings.videoMode =
      options.colours == ColourDepth::monochrome ? kModeText80Mono : kModeText80Colour;
  Presenter presenter(std::move(options));
  presenter.setSize(size.first, size.second);
  KeyDecoder decoder(description.keys, charset, escTimeoutFrom(std::getenv("ESCDELAY")));
  decoder.reportWheel(settings.mouse);
  PosixFiles files(".", PrinterCommands::fromEnvironment());
  TerminalHost host(tty, presenter, decoder, files, userShell(), settings.commands, modes, charset);

  PcMachine machine(host, machineSettings);
  host.attach(machine);
  ViewerState state = ViewerState::fromImage(image);
  Viewer v{image, state, machine};
  // A part of the book: a viewer of its own on the same machine, as DOS
  // runs it in the contents' place.
  PartsInPlace parts(BookParts(image, book),
                     [&machine](const DocumentImage& part) { runDocument(part, machine); });
  host.showPartsWith(&parts);

  int status = 0;
  try {
    status = run(v);
  } catch (const InputEnded&) {
    status = 0;  // the terminal went away: nothing more to show
  } catch (const Interrupted&) {
    status = kInterruptedStatus;
  }
  // On the normal screen, the screen as the viewer left it stays: rows
  // kept, the cursor where it put it (after Ctrl+C, on a line of its own).
  if (!tty.onFullScreen()) {
    host.present();
    if (status == kInterruptedStatus) tty.write("\r\n");
  }
  return status;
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
  const Charset charset = localeCharset();
  refusal.text.assign(static_cast<size_t>(machine.beeps()), '\a');
  // The rows the machine's DOS output wrote, up to the cursor's row.
  const int lastRow = machine.cursor().column > 0 ? machine.cursor().row : machine.cursor().row - 1;
  for (int r = 0; r <= lastRow && r < kScreenRows; ++r) {
    int end = kScreenColumns;
    while (end > 0 && (machine.character(r, end - 1) == ' ' || machine.character(r, end - 1) == 0))
      --end;
    for (int c = 0; c < end; ++c) refusal.text += glyphText(machine.character(r, c), charset);
    refusal.text += '\n';
  }
  return refusal;
}

Charset localeCharset() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return charsetOfCodeset(codeset != nullptr ? codeset : "");
}

int showDocument(const DocumentImage& image, const ViewSettings& settings, const BookReader& book) {
  if (!isatty(STDOUT_FILENO)) return writeText(image, settings.markup, book);
  const TerminalDescription description = describeTerminal(STDOUT_FILENO);
  // A terminal that cannot move its cursor gets what a pipe gets.
  if (!addressesCursor(description)) {
    const int status = writeText(image, settings.markup, book);
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tildeshow: TERM=%s cannot move the cursor; the text is written instead\n",
                 visibleText(term != nullptr ? term : "").c_str());
    return status;
  }
  // A terminal too small for the document window and the status line is
  // refused before anything is written to it, and says how to read the
  // text all the same.
  winsize startSize{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &startSize) == 0 && startSize.ws_row > 0 &&
      startSize.ws_col > 0 &&
      (startSize.ws_row < kMinimumRows || startSize.ws_col < kScreenColumns))
    throw cli::UsageError("the terminal is " + std::to_string(startSize.ws_col) + "x" +
                          std::to_string(startSize.ws_row) + "; the viewer needs at least " +
                          std::to_string(kScreenColumns) + "x" + std::to_string(kMinimumRows) +
                          " (to read the text anyway: " + visibleText(settings.readAnyway) + ")");
  int in = STDIN_FILENO;
  if (!isatty(in)) {
    in = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (in < 0) return refuseOnStandardOutput(image);
  }
  const TerminalModes modes(description, settings.mouse);
  const int startRows = startSize.ws_row > 0 ? startSize.ws_row : kScreenRows;
  Tty tty(in, STDOUT_FILENO, modes.normal(startRows), modes.viewing());
  if (!settings.keepScreen)
    tty.setFullScreen(description.enterFullScreen, description.exitFullScreen);
  const auto size = tty.size();
  if (!size || size->first < kMinimumRows || size->second < kScreenColumns)
    return refuseOnStandardOutput(image);
  if (!tty.enterRaw()) return refuseOnStandardOutput(image);
  const int status = runOnTerminal(image, settings, book, description, modes, tty, *size);
  tty.leaveRaw();
  // Below the last screen, so the reader knows why it may have looked off.
  if (!description.missing.empty())
    cli::printError(description.missing + "; shown with ANSI sequences");
  return status;
}

}  // namespace tildeshow
