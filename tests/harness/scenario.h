#pragma once
// The scenario harness: an image from lines, a scripted keyboard on a
// simulated clock, the real viewer run on a PcMachine to the end of the
// script, and the screen, cursor, state, files and commands to assert on.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_consent.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

// Keys as BIOS function 00h gives them.
namespace key {
inline constexpr KeyEvent esc{0x1B, 0x01};
inline constexpr KeyEvent enter{0x0D, 0x1C};
inline constexpr KeyEvent backspace{0x08, 0x0E};
inline constexpr KeyEvent tab{0x09, 0x0F};
inline constexpr KeyEvent space{0x20, 0x39};
inline constexpr KeyEvent left{0x00, 0x4B};
inline constexpr KeyEvent right{0x00, 0x4D};
inline constexpr KeyEvent up{0x00, 0x48};
inline constexpr KeyEvent down{0x00, 0x50};
inline constexpr KeyEvent home{0x00, 0x47};
inline constexpr KeyEvent end{0x00, 0x4F};
inline constexpr KeyEvent pgUp{0x00, 0x49};
inline constexpr KeyEvent pgDn{0x00, 0x51};
inline constexpr KeyEvent ins{0x00, 0x52};
inline constexpr KeyEvent del{0x00, 0x53};
inline constexpr KeyEvent ctrlS{0x13, 0x1F};
inline constexpr KeyEvent altS{0x00, 0x1F};
KeyEvent f(int n);       // F1 to F10
KeyEvent shiftF(int n);  // Shift+F1 to Shift+F10
KeyEvent ch(char c);     // a printable ASCII character with its scan code
std::vector<KeyEvent> text(std::string_view s);
// Several key scripts one after the other.
std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts);
// The write command: T, the name typed, Enter.
std::vector<KeyEvent> writeKeys(std::string_view name);
}  // namespace key

struct TimedKey {
  KeyEvent key;
  uint32_t atTick = 0;  // the key arrives when the simulated clock reaches this tick
};

struct ProgramRun {
  std::string path;
  std::string tail;  // the command-tail text as run, without count byte and CR
};

// What the screen showed when the viewer asked for a key.
struct Frame {
  std::array<uint16_t, kScreenRows * kScreenColumns> cells{};
  CursorPosition cursor;
  ViewerState state;
  uint64_t changeCount = 0;  // the machine's change counter at that moment
  uint32_t tick = 0;         // the simulated clock (ticks since midnight) at that moment
  // What the viewer last kept of its memory block (DOS 4Ah), in paragraphs.
  uint16_t memoryBlockParagraphs = 0;
  // The real-mode run only: its file as it stands in memory at that moment.
  std::vector<uint8_t> fileInMemory;
};

// An image of the given lines (each stored with CR LF) made by the project's writer.
std::vector<uint8_t> imageOf(const std::vector<std::string>& lines,
                             std::string_view title = "Test document");

// One byte's glyph (code page 437) as UTF-8; 0x00 shows as a space.
std::string glyph(uint8_t byte);

class ScriptedHost;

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

  // Runs the viewer from start-up until it quits or the script runs out.
  // A watchdog expiry fails the test.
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
  const std::vector<ProgramRun>& programsRun() const;
  std::filesystem::path folder() const;  // the working folder, fresh and empty
  uint32_t tick() const;                 // the simulated clock now
  std::string screenText() const;        // 25 rows of rowText, one per line

  // With TILDESHOW_REALMODE=1 in the environment, run() also runs the image's
  // own 8086 viewer on a real-mode machine with the same script and clock,
  // and fails the test where the two differ after a key read (screen cells
  // and attributes, cursor, the state the image holds and every other byte
  // of the image in memory but the stack area, the memory block kept, clock),
  // at the end, in the files written or in the programs run.
  static bool realModeRequested();

 private:
  std::unique_ptr<ScriptedHost> host_;
  std::vector<uint8_t> imageBytes_;  // read by run()
  std::optional<DocumentImage> image_;
  std::unique_ptr<ViewerState> state_;
  std::unique_ptr<PcMachine> machine_;
  PcMachine::Settings settings_;
  uint64_t watchdog_ = 5'000'000;
  bool watchdogExpired_ = false;
  std::vector<Frame> frames_;
  void compareWithRealMode(ScriptedHost& twin, const PcMachine::Settings& settings,
                           const std::vector<Frame>& realModeFrames,
                           std::function<void(Frame&)>& captureRealMode);
  friend class ScriptedHost;
};

}  // namespace tildeshow::test
