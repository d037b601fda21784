#pragma once
// The scenario harness: an image from lines, a scripted keyboard on a
// simulated clock, the real viewer run on a PcMachine to the end of the
// script, and the screen, cursor, state, files and commands to assert on.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_consent.h"
#include "image/book.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "support/frames.h"
#include "support/keys.h"
#include "support/screen_compare.h"
#include "support/scripted_host.h"
#include "support/test_host.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

// The documents beside an image file, by name, as the front end finds a
// book's parts (plain images only).
BookReader bookBeside(const std::filesystem::path& image);

// An image of the given lines (each stored with CR LF) made by the project's writer.
std::vector<uint8_t> imageOf(const std::vector<std::string>& lines,
                             std::string_view title = "Test document");

class Scenario {
 public:
  explicit Scenario(const std::vector<std::string>& lines,
                    std::string_view title = "Test document");
  explicit Scenario(std::vector<uint8_t> imageBytes);
  // Scenario({"one", "two"}): a braced list of literals is lines, not bytes.
  explicit Scenario(std::initializer_list<const char*> lines,
                    std::string_view title = "Test document");
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Settings, before run().
  Scenario& mode(uint8_t videoMode);
  // The display page the program before left shown (default 0).
  Scenario& page(uint8_t activePage);
  // The adapter's status register reads the same at every read.
  Scenario& statusNeverChanges();
  // What each program that runs does to the PC besides its output: a
  // command that sets a video mode, say.
  Scenario& programEffect(std::function<void(PcMachine&)> effect);
  // Whether a document's command runs, decided as the terminal decides it
  // (default: allow). Under ask only a key that arrives after the question
  // is drawn answers it: keyAt a tick the script has not reached.
  Scenario& commands(CommandPolicy policy);
  Scenario& environment(std::vector<std::string> strings);  // default: COMSPEC=C:\COMMAND.COM
  Scenario& startTick(uint32_t tick);                       // the clock's value at start
  // Keys typed ahead: they arrive at the tick the script has reached so far
  // (tick 0, or the tick of the last keyAt).
  Scenario& keys(std::initializer_list<KeyEvent> keys);
  Scenario& keys(const std::vector<KeyEvent>& keys);
  Scenario& keyAt(uint32_t tick, KeyEvent key);
  // The script lasts at least until this tick: polling goes on until then.
  Scenario& until(uint32_t tick);
  Scenario& watchdog(uint64_t serviceCalls);  // default 5,000,000
  // run() reads the image from this file of the scenario's folder, as the
  // front end reads the file it shows, instead of the bytes given.
  Scenario& imageFile(std::string name);
  // Commands the reader agrees to run for real, with this shell, in the
  // scenario's folder (by default they are only recorded).
  Scenario& shell(std::string path);
  // The image is a book's contents whose other documents `read` finds: a
  // command that names a part shows it in place (image/book.h).
  Scenario& book(BookReader read);

  // Runs the viewer from start-up until it quits or the script runs out.
  // A watchdog expiry fails the test, and so does a DOS write or close of a
  // handle that no create or open gave.
  Scenario& run();

  // Results.
  bool quit() const;  // the program ended (quit or refusal)
  std::optional<uint8_t> exitCode() const;
  bool watchdogExpired() const;
  std::string row(int r) const;      // 80 glyphs as UTF-8
  std::string rowText(int r) const;  // row() without trailing spaces
  uint8_t ch(int r, int c) const;
  uint8_t attr(int r, int c) const;
  CursorPosition cursor() const;
  const ViewerState& state() const;
  PcMachine& machine();
  const PcMachine& machine() const;
  const DocumentImage& image() const;
  const std::vector<Frame>& frames() const;  // one per key read, in order
  TestHost& host();                          // to set or count what it does
  const std::vector<ProgramRun>& programsRun() const;
  std::filesystem::path folder() const;  // the working folder, fresh and empty
  uint32_t tick() const;                 // the simulated clock now
  std::string screenText() const;        // 25 rows of rowText, one per line
  Cells cells() const;                   // the screen as it stands

  // With TILDESHOW_REALMODE=1 in the environment, run() also runs the image's
  // own 8086 viewer beside it and fails the test where the two differ
  // (support/differential.h).
  static bool realModeRequested();

 private:
  std::unique_ptr<ScriptedHost> host_;
  std::vector<uint8_t> imageBytes_;  // read by run()
  std::optional<std::string> imageFile_;
  std::optional<DocumentImage> image_;
  std::unique_ptr<ViewerState> state_;
  std::unique_ptr<PcMachine> machine_;
  PcMachine::Settings settings_;
  uint64_t watchdog_ = 5'000'000;
  bool watchdogExpired_ = false;
};

}  // namespace tildeshow::test
