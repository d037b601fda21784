// The scenario harness: the real viewer on an emulated PC with a scripted
// keyboard, a simulated clock, a temporary folder and a recorder of the
// programs it runs.

#include "harness/scenario.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include "host/files.h"
#include "image/image_writer.h"
#include "platform/cp437.h"
#include "realmode/real_mode_machine.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"

namespace tildeshow::test {

namespace {

// Builds a document image from lines of text, runs the viewer on it against a ScriptedHost, and
// keeps a Frame of screen, cursor and state for each beforeKeyRead call. A test sets the script,
// clock and folder first, calls run() once, then reads the results through the accessors. Once
// set, the host's clock moves only when a key is waited for or the host is idled, not with real
// time. If the real-mode comparison is requested, run() first copies the host into a twin, and
// compareWithRealMode() then plays the same script to the 8086 machine and reports what differs as
// a test failure.
constexpr uint64_t kTicksPerDay = 0x1800B0;

// Scan codes of the main keyboard's printable keys, by their unshifted and
// shifted characters.
struct KeyCap {
  char plain;
  char shifted;
  uint8_t scanCode;
};
// Space, Enter, Backspace, Tab and Esc are not here; ch() handles them before it searches this
// table.
constexpr std::array<KeyCap, 47> kKeyCaps = {{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};
static_assert(kKeyCaps.size() == 47);  // 10 digits, 26 letters, 11 punctuation keys

// mkdtemp makes the folder and writes its unique name over the six X's, so it needs a writable
// string; that same string is then the path returned.
std::filesystem::path makeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tildeshow-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  return pattern;
}

}  // namespace

namespace key {

// Function keys carry character 0 and are told apart by scan code. F1 to F10 are consecutive, so
// f(1) gives 0x3B and f(10) gives 0x44; F11 and F12 do not continue the run.
KeyEvent f(int n) {
  return {0x00, static_cast<uint8_t>(0x3B + n - 1)};
}

// The shifted keys have a run of their own, from 0x54 for shiftF(1) to 0x5D for shiftF(10).
KeyEvent shiftF(int n) {
  return {0x00, static_cast<uint8_t>(0x54 + n - 1)};
}

// Gives the key event that types c on a US keyboard, with the character and the scan code both
// filled in.
KeyEvent ch(char c) {
  switch (c) {
    case ' ':
      return space;
    case '\r':
      return enter;
    case '\b':
      return backspace;
    case '\t':
      return tab;
    case '\x1b':
      return esc;
    default:
      break;
  }
  // Both characters of a key share its scan code: 'a' gives {0x61, 0x1E} and 'A' gives {0x41,
  // 0x1E}. No shift key event is produced.
  for (const KeyCap& cap : kKeyCaps)
    if (cap.plain == c || cap.shifted == c) return {static_cast<uint8_t>(c), cap.scanCode};
  // The mask keeps a negative char to two hex digits. The failure does not stop the test, so an
  // event with scan code 0 still goes back to the caller.
  ADD_FAILURE() << "no key gives the character 0x" << std::hex << (static_cast<int>(c) & 0xFF);
  return {static_cast<uint8_t>(c), 0};
}

// One event per byte, in order; a character no key can type fails the test through ch().
std::vector<KeyEvent> text(std::string_view s) {
  std::vector<KeyEvent> keys;
  for (const char c : s) keys.push_back(ch(c));
  return keys;
}

std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The keys of one write command: writeKeys("AB") gives t, A, B and Enter.
std::vector<KeyEvent> writeKeys(std::string_view name) {
  return join({{ch('t')}, text(name), {enter}});
}

}  // namespace key

// Every line, the last one included, is ended with CR LF before the writer sees it. If the writer
// refuses the text, the test is marked as failed and the empty result is returned.
std::vector<uint8_t> imageOf(const std::vector<std::string>& lines, std::string_view title) {
  ImageSource source;
  for (const std::string& line : lines) {
    source.text.insert(source.text.end(), line.begin(), line.end());
    source.text.push_back('\r');
    source.text.push_back('\n');
  }
  source.title.assign(title.begin(), title.end());
  ImageBuild build = buildImage(source);
  if (build.bytes.empty()) ADD_FAILURE() << "the writer refused the test document: " << build.error;
  // A member of a local is not moved on return by itself, so without std::move the bytes would be
  // copied.
  return std::move(build.bytes);
}

// Turns a screen byte into UTF-8 through the code page 437 table. Three bytes are the longest form
// written, enough for code points below 0x10000. For example U+2500, a horizontal box line,
// becomes E2 94 80.
std::string glyph(uint8_t byte) {
  const char32_t c = kCp437Glyphs[byte];
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// The world around the emulated PC as a test scripts it.
class ScriptedHost final : public Host {
 public:
  // The host keeps a pointer to the scenario's frames and a reference to the scenario itself, so
  // the scenario must stay at its address for as long as the host is used.
  explicit ScriptedHost(Scenario& scenario)
      : frames_(&scenario.frames_),
        capture_([&scenario](Frame& frame) {
          // state_ is null until run() creates it, so it is looked up at each capture and not when
          // the host is built.
          if (scenario.state_) frame.state = *scenario.state_;
        }),
        folder_(makeTemporaryFolder()),
        files_(folder_) {}

  // A second world with the same script, clock and environment, recording
  // its frames (with what a function adds of the viewer's memory) into frames.
  ScriptedHost(const ScriptedHost& script, std::vector<Frame>& frames,
               std::function<void(Frame&)> capture)
      : frames_(&frames),
        capture_(std::move(capture)),
        folder_(makeTemporaryFolder()),
        files_(folder_),
        script_(script.script_),
        scriptTick_(script.scriptTick_),
        until_(script.until_),
        clock_(script.clock_),
        environment_(script.environment_),
        consent_(script.consent_.policy()) {
    // What the test put in the folder before the run is there for both, with
    // the folder's permissions. Where that cannot be (a file size limit, say)
    // the second world is not usable.
    std::error_code error;
    // The error_code form reports a failed copy through copied() instead of throwing out of the
    // constructor.
    std::filesystem::copy(script.folder_, folder_, std::filesystem::copy_options::recursive, error);
    // The permissions come after the files: a folder made read-only first would refuse the copies.
    if (!error)
      std::filesystem::permissions(folder_, std::filesystem::status(script.folder_).permissions(),
                                   error);
    copied_ = !error;
  }
  // False if the folder or its permissions could not be duplicated; compareWithRealMode() then
  // skips the scenario.
  bool copied() const { return copied_; }

  ~ScriptedHost() override {
    std::error_code ignored;
    // A destructor must not throw, so a folder that cannot be removed is left behind without a
    // word.
    std::filesystem::remove_all(folder_, ignored);
  }

  // The script.
  void addKey(KeyEvent key) { script_.push_back({key, scriptTick_}); }
  // The tick also holds for the keys added after this one by addKey(). After addKeyAt(100, a) and
  // addKey(b), both are due at tick 100. Keys are taken in the order they were added, so a later
  // entry with an earlier tick still waits behind those before it.
  void addKeyAt(uint32_t tick, KeyEvent key) {
    scriptTick_ = tick;
    addKey(key);
  }
  // How far the clock may go once the script is empty: waitKey() jumps to this tick and idle()
  // throws after passing it.
  void setUntil(uint32_t tick) { until_ = tick; }
  void setClock(uint32_t tick) { clock_ = tick; }
  void setEnvironment(std::vector<std::string> strings) { environment_ = std::move(strings); }
  void setPolicy(CommandPolicy policy) { consent_ = CommandConsent(policy); }
  CommandPolicy policy() const { return consent_.policy(); }
  // The machine the question is drawn on.
  void attach(PcMachine& machine) { machine_ = &machine; }

  uint64_t clock() const { return clock_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<ProgramRun>& programsRun() const { return programsRun_; }

  // Host.
  std::optional<KeyEvent> pollKey() override {
    // A key is due once the clock has reached its tick. Polling leaves the clock alone, so a loop
    // that polls needs idle() to get to a later key.
    if (script_.empty() || script_.front().atTick > clock_) return std::nullopt;
    return take();
  }

  // Waiting takes no real time: the clock jumps to the tick of the next key. With the clock at 10
  // and a key at 50 it becomes 50; with a key at 5 it stays at 10, as max never lets it run
  // backwards.
  std::optional<KeyEvent> waitKey() override {
    // With no key left, the wait lasts until the end tick and then returns no key.
    if (script_.empty()) {
      clock_ = std::max<uint64_t>(clock_, until_);
      return std::nullopt;
    }
    clock_ = std::max<uint64_t>(clock_, script_.front().atTick);
    return take();
  }

  // clock_ is 64 bits wide and runs on past midnight, while the viewer sees the count start over:
  // 0x1800B0 reads as 0 and 0x1800B1 as 1.
  uint32_t ticksSinceMidnight() override { return static_cast<uint32_t>(clock_ % kTicksPerDay); }

  // Each call is one tick, which brings scripted keys nearer in a loop that polls. With an empty
  // script and an end tick of 0, the first call takes the clock from 0 to 1 and throws.
  void idle() override {
    ++clock_;
    // Nothing more will ever come: a polling run ends here.
    if (script_.empty() && clock_ > until_) throw InputEnded();
  }

  // Appends one Frame to the recording. Both viewers are recorded through this method, so frame i
  // of one run can be set beside frame i of the other.
  void beforeKeyRead(const PcMachine& machine) override {
    Frame frame;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        frame.cells[static_cast<std::size_t>(r * kScreenColumns + c)] = machine.cell(r, c);
    frame.cursor = machine.cursor();
    // The capture function adds what the machine alone cannot give: the C++ viewer's state object,
    // or for the twin the state read back from the 8086's memory.
    capture_(frame);
    frame.changeCount = machine.changeCount();
    frame.memoryBlockParagraphs = machine.memoryBlockParagraphs();
    frame.tick = static_cast<uint32_t>(clock_ % kTicksPerDay);
    frames_->push_back(frame);
  }

  HostFiles& files() override { return files_; }

  // Starts no real program. The consent object decides on the command, and a run that is let
  // through is recorded with its path and the tail that came back.
  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override {
    if (machine_ == nullptr) {
      ADD_FAILURE() << "a program started with no machine attached";
      return;
    }
    // What has arrived by now was typed before the question.
    const auto discardTypedAhead = [this] {
      while (!script_.empty() && script_.front().atTick <= clock_) script_.pop_front();
    };
    // No tail means that the command was declined, and then nothing is recorded. With the clock at
    // 20, the discard callback drops leading keys due at 20 or before and keeps one due at 21.
    if (std::optional<std::string> tail = consent_.decide(*machine_, tailText, discardTypedAhead))
      programsRun_.push_back({std::string(path), std::move(*tail)});
  }

  std::vector<std::string> environment() override { return environment_; }
  const std::vector<std::string>& environmentStrings() const { return environment_; }

 private:
  // The caller must have checked that the script is not empty. The key is copied out before
  // pop_front() destroys it.
  KeyEvent take() {
    const KeyEvent key = script_.front().key;
    script_.pop_front();
    return key;
  }

  // Not owned: it points to the scenario's frames, or for the twin to a vector local to
  // Scenario::run().
  std::vector<Frame>* frames_;
  std::function<void(Frame&)> capture_;
  bool copied_ = true;
  // Must be declared before files_, which is built from it; members are initialised in the order
  // of declaration.
  std::filesystem::path folder_;
  PosixFiles files_;
  // Consumed from the front as the viewer reads, which is why the twin has to copy it before the
  // run.
  std::deque<TimedKey> script_;
  uint32_t scriptTick_ = 0;
  uint64_t until_ = 0;
  // Total ticks, not folded at midnight; ticksSinceMidnight(), Frame::tick and Scenario::tick()
  // fold it.
  uint64_t clock_ = 0;
  // COMSPEC comes first, so a scenario that does not set its own environment passes
  // comspecInReach().
  std::vector<std::string> environment_ = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  std::vector<ProgramRun> programsRun_;
  CommandConsent consent_{CommandPolicy::allow};
  // Not owned, and null until attach(); runProgram() fails the test if it is still null.
  PcMachine* machine_ = nullptr;
};

Scenario::Scenario(const std::vector<std::string>& lines, std::string_view title)
    : Scenario(imageOf(lines, title)) {}

// The other constructors end here. The bytes are kept as they are and not parsed until run(), so a
// test can put files in folder() in between.
Scenario::Scenario(std::vector<uint8_t> imageBytes)
    : host_(std::make_unique<ScriptedHost>(*this)), imageBytes_(std::move(imageBytes)) {}

Scenario::Scenario(std::initializer_list<const char*> lines, std::string_view title)
    : Scenario(std::vector<std::string>(lines.begin(), lines.end()), title) {}

// Defined in this file because destroying host_ needs the full ScriptedHost type.
Scenario::~Scenario() = default;

// The setters return the scenario so that calls can be chained. They must come before run(), which
// copies the settings into the machine.
Scenario& Scenario::mode(uint8_t videoMode) {
  settings_.videoMode = videoMode;
  return *this;
}

Scenario& Scenario::commands(CommandPolicy policy) {
  host_->setPolicy(policy);
  return *this;
}

Scenario& Scenario::environment(std::vector<std::string> strings) {
  host_->setEnvironment(std::move(strings));
  return *this;
}

// Sets the clock where the run begins. Keys whose tick is earlier are due at once.
Scenario& Scenario::startTick(uint32_t tick) {
  host_->setClock(tick);
  return *this;
}

Scenario& Scenario::keys(std::initializer_list<KeyEvent> keys) {
  for (const KeyEvent& k : keys) host_->addKey(k);
  return *this;
}

Scenario& Scenario::keys(const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) host_->addKey(k);
  return *this;
}

// Later keys() calls go on from this tick, so keyAt(100, a).keys({b}) makes both due at 100.
Scenario& Scenario::keyAt(uint32_t tick, KeyEvent key) {
  host_->addKeyAt(tick, key);
  return *this;
}

Scenario& Scenario::until(uint32_t tick) {
  host_->setUntil(tick);
  return *this;
}

// Kept apart from settings_ and put into the machine's settings by run(), for the C++ run and the
// real-mode run alike.
Scenario& Scenario::watchdog(uint64_t serviceCalls) {
  watchdog_ = serviceCalls;
  return *this;
}

// Reads the image, builds state and machine, runs the viewer until it quits or the input ends, and
// then compares if that was requested. Call it once: the image bytes are moved away and the script
// is used up.
Scenario& Scenario::run() {
  // The real-mode run's world is a copy of this one as it is before the run.
  std::vector<Frame> realModeFrames;
  // Empty for now: the 8086 machine it reads from does not exist yet. The twin's capture calls it
  // through this reference, and compareWithRealMode() fills it in later.
  std::function<void(Frame&)> captureRealMode;
  std::unique_ptr<ScriptedHost> twin;
  if (realModeRequested())
    twin = std::make_unique<ScriptedHost>(*host_, realModeFrames, [&](Frame& frame) {
      if (captureRealMode) captureRealMode(frame);
    });
  // If the reader refuses the image, state_ and machine_ stay null, so accessors such as state()
  // and ch() must not be used after that failure.
  ImageReadResult read = DocumentImage::read(std::move(imageBytes_));
  if (!read.image) {
    ADD_FAILURE() << "the reader refused the test image: " << read.error;
    return *this;
  }
  image_.emplace(std::move(*read.image));
  // The state is taken from the image as it was stored; the frames recorded from here on copy this
  // object.
  state_ = std::make_unique<ViewerState>(ViewerState::fromImage(*image_));
  PcMachine::Settings settings = settings_;
  settings.watchdogLimit = watchdog_;
  machine_ = std::make_unique<PcMachine>(*host_, settings);
  // Must come before the viewer runs, since runProgram() needs the machine to put its question on.
  host_->attach(*machine_);
  Viewer v{*image_, *state_, *machine_};
  try {
    // Qualified because the plain name would find Scenario::run() itself.
    tildeshow::run(v);
  } catch (const InputEnded&) {
    // The script ran out: the normal end of a scenario that does not quit.
  } catch (const WatchdogExpired&) {
    // Remembered so that the comparison skips this scenario, and so that a test can ask for it.
    watchdogExpired_ = true;
    ADD_FAILURE() << "watchdog: the viewer made " << machine_->callsSinceKeyRequest()
                  << " service calls without asking for a key";
  }
  // The comparison needs all the C++ frames, files and program runs, so it waits until this run is
  // over.
  if (twin && image_) compareWithRealMode(*twin, settings, realModeFrames, captureRealMode);
  return *this;
}

// An exit code is there only if the viewer ended by itself; a run whose script ran out has none.
// Also false before run().
bool Scenario::quit() const {
  return machine_ && machine_->exitCode().has_value();
}

std::optional<uint8_t> Scenario::exitCode() const {
  return machine_ ? machine_->exitCode() : std::nullopt;
}

bool Scenario::watchdogExpired() const {
  return watchdogExpired_;
}

// One glyph per column, in UTF-8. A glyph outside ASCII takes two or three bytes, so byte
// positions in the result match columns only while the text before them is ASCII.
std::string Scenario::row(int r) const {
  std::string out;
  for (int c = 0; c < kScreenColumns; ++c) out += glyph(ch(r, c));
  return out;
}

std::string Scenario::rowText(int r) const {
  std::string out = row(r);
  // On a blank row nothing is found, npos + 1 wraps to 0, and the whole row is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

uint8_t Scenario::ch(int r, int c) const {
  return machine().character(r, c);
}

uint8_t Scenario::attr(int r, int c) const {
  return machine().attribute(r, c);
}

CursorPosition Scenario::cursor() const {
  return machine().cursor();
}

// Holds the state as the run left it. This and the machine and image accessors dereference what
// run() creates, so they need a run that got past reading the image.
const ViewerState& Scenario::state() const {
  return *state_;
}

PcMachine& Scenario::machine() {
  return *machine_;
}

const PcMachine& Scenario::machine() const {
  return *machine_;
}

const DocumentImage& Scenario::image() const {
  return *image_;
}

const std::vector<Frame>& Scenario::frames() const {
  return frames_;
}

const std::vector<ProgramRun>& Scenario::programsRun() const {
  return host_->programsRun();
}

std::filesystem::path Scenario::folder() const {
  return host_->folder();
}

// The time of day at the end of the run, folded at midnight like the tick in each Frame.
uint32_t Scenario::tick() const {
  return static_cast<uint32_t>(host_->clock() % kTicksPerDay);
}

// All rows with trailing spaces removed, each ended by a newline, so blank rows at the bottom
// still count as lines.
std::string Scenario::screenText() const {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    out += rowText(r);
    out += '\n';
  }
  return out;
}

// --- The real-mode viewer beside the C++ viewer ------------------------------

namespace {

// Totals over all scenarios of the test program. A skipped scenario is not counted in scenarios.
struct DifferentialCounts {
  uint64_t scenarios = 0;
  uint64_t screens = 0;
  uint64_t differing = 0;
  uint64_t skipped = 0;
};

// A static local is built at its first use, so the counts are ready whatever the order in which
// static objects are initialised.
DifferentialCounts& differentialCounts() {
  static DifferentialCounts counts;
  return counts;
}

// One line at the end of the test program.
class DifferentialSummary final : public ::testing::Environment {
 public:
  // Called once all tests have run, so the totals are final. Nothing is printed if the comparison
  // was not requested.
  void TearDown() override {
    if (!Scenario::realModeRequested()) return;
    const DifferentialCounts& c = differentialCounts();
    // The casts make the arguments match %llu on platforms where uint64_t is unsigned long.
    std::printf(
        "differential: %llu scenarios compared, %llu screens compared, %llu scenarios with "
        "differences, %llu skipped\n",
        static_cast<unsigned long long>(c.scenarios), static_cast<unsigned long long>(c.screens),
        static_cast<unsigned long long>(c.differing), static_cast<unsigned long long>(c.skipped));
  }
};

// Registers during static initialisation, before the tests start. The test framework owns the
// object and deletes it. The variable exists just to make the call happen.
[[maybe_unused]] const auto* const kDifferentialSummary =
    ::testing::AddGlobalTestEnvironment(new DifferentialSummary);

// Quotes the bytes for a message. A quote or backslash among them is escaped too, so the closing
// quote cannot be mistaken: 41 22 is shown as "A\x22".
std::string shown(std::span<const uint8_t> bytes) {
  std::string out = "\"";
  for (const uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out.push_back(static_cast<char>(b));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      out += buffer;
    }
  }
  return out + "\"";
}

// Numbers are shown in decimal, a uint8_t included: 65 gives 65 and not the letter A.
template <typename T>
requires std::is_integral_v<T> std::string shown(T value) {
  return std::to_string(value);
}

template <std::size_t N>
std::string shown(const std::array<uint8_t, N>& bytes) {
  return shown(std::span<const uint8_t>(bytes));
}

template <std::size_t N>
std::string shown(const FieldBuffer<N>& field) {
  return shown(field.raw());
}

// Segment before offset in each pair, the usual way to write a far pointer. The text takes 34
// characters, well within the buffer.
std::string shown(const ExecParameterBlock& b) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04X %04X:%04X %04X:%04X %04X:%04X", b.environmentSegment,
                b.commandTailSegment, b.commandTailOffset, b.firstFcbSegment, b.firstFcbOffset,
                b.secondFcbSegment, b.secondFcbOffset);
  return buffer;
}

// Compares the printed forms, which contain all seven words, so a field left out of shown() would
// not be compared either.
bool same(const ExecParameterBlock& a, const ExecParameterBlock& b) {
  return shown(a) == shown(b);
}
template <std::size_t N>
bool same(const FieldBuffer<N>& a, const FieldBuffer<N>& b) {
  return a.bytes == b.bytes;
}
// The fallback for numbers and arrays. Overload resolution prefers the two versions above for the
// types they name.
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

// The fields of the state that the image holds (not the tick mask or the
// cycle guard, which live only in a running viewer).
std::vector<std::string> stateDifferences(const ViewerState& cpp, const ViewerState& rm) {
  std::vector<std::string> out;
// #f turns the member's name into the label of the message, so the list needs each name just once.
// A field added to ViewerState must be added to the list, or a difference in it shows up merely as
// bytes.
#define TILDESHOW_FIELD(f) \
  if (!same(cpp.f, rm.f)) out.push_back(#f ": C++ " + shown(cpp.f) + ", 8086 " + shown(rm.f));
  TILDESHOW_FIELD(videoSegment)
  TILDESHOW_FIELD(statusPort)
  TILDESHOW_FIELD(videoOffset)
  TILDESHOW_FIELD(scrollRequest)
  TILDESHOW_FIELD(quitRequested)
  TILDESHOW_FIELD(textHidden)
  TILDESHOW_FIELD(pendingLabel)
  TILDESHOW_FIELD(keysRestricted)
  TILDESHOW_FIELD(directVideo)
  TILDESHOW_FIELD(scrollDirection)
  TILDESHOW_FIELD(insertMode)
  TILDESHOW_FIELD(writeMessage)
  TILDESHOW_FIELD(fileNameField)
  TILDESHOW_FIELD(textAttribute)
  TILDESHOW_FIELD(statusBuffer)
  TILDESHOW_FIELD(keyTable)
  TILDESHOW_FIELD(titleBuffer)
  TILDESHOW_FIELD(searchLength)
  TILDESHOW_FIELD(searchField)
  TILDESHOW_FIELD(lineNumberPrompt)
  TILDESHOW_FIELD(lineNumberField)
  TILDESHOW_FIELD(stringPrompt)
  TILDESHOW_FIELD(topLine)
  TILDESHOW_FIELD(columnOffset)
  TILDESHOW_FIELD(drawRow)
  TILDESHOW_FIELD(savedStackSegment)
  TILDESHOW_FIELD(savedStackPointer)
  TILDESHOW_FIELD(commandTail)
  TILDESHOW_FIELD(execParameterBlock)
  TILDESHOW_FIELD(continueMessage)
  TILDESHOW_FIELD(videoModeMessage)
#undef TILDESHOW_FIELD
  return out;
}

// The file as the C++ viewer's state would leave it in memory: the stored
// file with every field of the state written back where the image keeps it.
std::vector<uint8_t> imageHolding(std::span<const uint8_t> stored, const ViewerState& s) {
  namespace L = layout;
  // Starting from the stored file keeps the bytes that no field covers, such as the document's
  // text, so these take part in the comparison as well.
  std::vector<uint8_t> file(stored.begin(), stored.end());
  // Takes an address in memory and finds its place in the file. A byte past the file's end is
  // dropped, since a file may stop before the last field.
  auto put8 = [&](uint16_t address, uint8_t value) {
    const std::size_t at = address - L::kFileToAddress;
    if (at < file.size()) file[at] = value;
  };
  // Low byte first, as the 8086 stores words: 0xB800 is written as 00 B8.
  auto put16 = [&](uint16_t address, uint16_t value) {
    put8(address, static_cast<uint8_t>(value));
    put8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  };
  // Goes through put8 for each byte, so a field that straddles the file's end is written as far as
  // the file goes.
  auto putBytes = [&](uint16_t address, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      put8(static_cast<uint16_t>(address + i), bytes[i]);
  };
  put16(L::kVideoSegment, s.videoSegment);
  put16(L::kStatusPort, s.statusPort);
  put16(L::kVideoOffset, s.videoOffset);
  put8(L::kScrollRequest, s.scrollRequest);
  put8(L::kQuitRequested, s.quitRequested);
  put8(L::kTextHidden, s.textHidden);
  put8(L::kPendingLabel, s.pendingLabel);
  put8(L::kKeysRestricted, s.keysRestricted);
  put8(L::kDirectVideo, s.directVideo);
  put8(L::kScrollDirection, s.scrollDirection);
  put8(L::kInsertMode, s.insertMode);
  putBytes(L::kWriteMessage.address, s.writeMessage);
  putBytes(L::kFileNameField, s.fileNameField.raw());
  put8(L::kTextAttribute, s.textAttribute);
  putBytes(L::kStatusBuffer.address, s.statusBuffer);
  putBytes(L::kKeyTable.address, s.keyTable);
  putBytes(L::kTitleBuffer.address, s.titleBuffer);
  put16(L::kSearchLength, s.searchLength);
  putBytes(L::kSearchField, s.searchField.raw());
  putBytes(L::kLineNumberPrompt.address, s.lineNumberPrompt);
  putBytes(L::kLineNumberField, s.lineNumberField.raw());
  putBytes(L::kStringPrompt.address, s.stringPrompt);
  // The cast keeps the low 16 bits in two's complement, so a value of -1 would be stored as FF FF.
  put16(L::kTopLine, static_cast<uint16_t>(s.topLine));
  put16(L::kColumnOffset, static_cast<uint16_t>(s.columnOffset));
  put16(L::kDrawRow, s.drawRow);
  put16(L::kSavedStackSegment, s.savedStackSegment);
  put16(L::kSavedStackPointer, s.savedStackPointer);
  putBytes(L::kCommandTail, s.commandTail);
  const ExecParameterBlock& b = s.execParameterBlock;
  // Each word goes to its own named address, so the order of these calls does not matter.
  put16(L::kExecEnvironmentSegmentAt, b.environmentSegment);
  put16(L::kExecCommandTailOffsetAt, b.commandTailOffset);
  put16(L::kExecCommandTailSegmentAt, b.commandTailSegment);
  put16(L::kExecFirstFcbOffsetAt, b.firstFcbOffset);
  put16(L::kExecFirstFcbSegmentAt, b.firstFcbSegment);
  put16(L::kExecSecondFcbOffsetAt, b.secondFcbOffset);
  put16(L::kExecSecondFcbSegmentAt, b.secondFcbSegment);
  putBytes(L::kContinueMessage.address, s.continueMessage);
  putBytes(L::kVideoModeMessage.address, s.videoModeMessage);
  return file;
}

// Every byte of the image but the stack area, which only the 8086 viewer uses
// (its stack, the cycle guard and the auto-scroll pace live there). DOS loads
// what the header's sizes name, which may end before the file or the image.
std::vector<std::string> byteDifferences(const std::vector<uint8_t>& cpp,
                                         const std::vector<uint8_t>& rm) {
  namespace L = layout;
  std::vector<std::string> out;
  int differing = 0;
  // Starts after the file header and stops at the end of the shorter of the two.
  for (std::size_t at = L::kHeaderBytes; at < std::min(cpp.size(), rm.size()); ++at) {
    const uint32_t address = static_cast<uint32_t>(at) + L::kFileToAddress;
    if (address >= L::kStackArea.address && address < L::kStackArea.end()) continue;
    // The count goes up only for bytes that differ, as equal ones end the test early. The first
    // four are described and the rest just counted: six differences give four lines and "2 more
    // bytes differ".
    if (cpp[at] == rm[at] || differing++ >= 4) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "byte at 0x%04X: C++ %02X, 8086 %02X", address, cpp[at],
                  rm[at]);
    out.push_back(buffer);
  }
  if (differing > 4) out.push_back(std::to_string(differing - 4) + " more bytes differ");
  return out;
}

using Cells = std::array<uint16_t, kScreenRows * kScreenColumns>;

// The low byte of a cell is its character and the high byte its attribute; the cast keeps the
// character, so 0x1F41 is drawn as A.
std::string rowOf(const Cells& cells, int r) {
  std::string out;
  for (int c = 0; c < kScreenColumns; ++c)
    out += glyph(static_cast<uint8_t>(cells[static_cast<std::size_t>(r * kScreenColumns + c)]));
  return out;
}

// Rows whose characters differ, then cells whose attributes alone differ.
std::vector<std::string> screenDifferences(const Cells& cpp, const Cells& rm) {
  std::vector<std::string> out;
  int attributes = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    bool characters = false;
    for (int c = 0; c < kScreenColumns; ++c) {
      const uint16_t a = cpp[static_cast<std::size_t>(r * kScreenColumns + c)];
      const uint16_t b = rm[static_cast<std::size_t>(r * kScreenColumns + c)];
      // A row is printed whole once, however many of its characters differ, while attributes are
      // reported cell by cell.
      if ((a & 0xFF) != (b & 0xFF)) characters = true;
      // The counter moves only on a difference, and past the fourth it just counts for the closing
      // line.
      if ((a >> 8) != (b >> 8) && attributes++ < 4) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "attribute at row %d column %d: C++ %02X, 8086 %02X",
                      r, c, a >> 8, b >> 8);
        out.push_back(buffer);
      }
    }
    if (characters)
      out.push_back("row " + std::to_string(r) + ":\n      C++  |" + rowOf(cpp, r) +
                    "|\n      8086 |" + rowOf(rm, r) + "|");
  }
  if (attributes > 4) out.push_back(std::to_string(attributes - 4) + " more attributes differ");
  return out;
}

// The same cell order as in beforeKeyRead(), so the screens at the end go through the same
// comparison as the recorded ones.
Cells cellsOf(const PcMachine& machine) {
  Cells cells{};
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      cells[static_cast<std::size_t>(r * kScreenColumns + c)] = machine.cell(r, c);
  return cells;
}

// Maps each file to its contents. The names are relative to the folder because the two worlds live
// in different temporary folders. Directories are left out, so an empty one makes no difference.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[std::filesystem::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// On DOS a command is started only through COMSPEC found within the first
// 255 bytes of the environment; the C++ viewer's host starts its own
// interpreter without one.
bool comspecInReach(const std::vector<std::string>& environment) {
  // The offset of the current entry in a DOS environment block, where each string is followed by a
  // zero byte.
  std::size_t at = 0;
  for (const std::string& entry : environment) {
    // All 8 characters of "COMSPEC=" must fit within the first 255 bytes: an entry at offset 247
    // still counts, one at 248 does not.
    if (at + 8 > 255) break;
    // Searching backwards from position 0 can match only at the start, so a variable that merely
    // contains the name is passed over.
    if (entry.rfind("COMSPEC=", 0) == 0) return true;
    at += entry.size() + 1;
  }
  return false;
}

// The index counts from 0, the message from 1.
std::string where(std::size_t frame, const Frame& f) {
  return "after key read " + std::to_string(frame + 1) + " (tick " + std::to_string(f.tick) + ")";
}

}  // namespace

// Turned on by the environment variable: unset, empty or exactly "0" means off, and any other
// value means on.
bool Scenario::realModeRequested() {
  const char* value = std::getenv("TILDESHOW_REALMODE");
  return value && *value && std::strcmp(value, "0") != 0;
}

// Plays the twin's script to the 8086 viewer, then sets frames, final screen, files and program
// runs of both viewers side by side. All differences go into one failure. It expects that the C++
// run is over and that the twin has not been used yet.
void Scenario::compareWithRealMode(ScriptedHost& twin, const PcMachine::Settings& settings,
                                   const std::vector<Frame>& realModeFrames,
                                   std::function<void(Frame&)>& captureRealMode) {
  DifferentialCounts& counts = differentialCounts();
  const bool reach = comspecInReach(twin.environmentStrings());
  // A scenario about the watchdog has nothing to compare, nor one whose
  // folder could not be copied; and where the C++ side asks about a
  // command, DOS without COMSPEC would start none.
  if (watchdogExpired_ || !twin.copied() || (!reach && twin.policy() == CommandPolicy::ask)) {
    ++counts.skipped;
    return;
  }
  // Same settings as the C++ machine, watchdog limit included, but with the twin as its host, so
  // the clock, keys and files are separate.
  PcMachine pc(twin, settings);
  twin.attach(pc);
  RealModeMachine rm(pc);
  std::string stateError;
  // From here each frame of the twin gets a copy of the 8086's memory and the state read from it.
  // The function refers to locals of this method.
  captureRealMode = [&](Frame& frame) {
    frame.fileInMemory = rm.fileInMemory();
    ImageReadResult read = DocumentImage::read(frame.fileInMemory);
    if (!read.image) {
      // Only the first error is kept, as later frames may fail for the same reason.
      if (stateError.empty()) stateError = read.error;
      return;
    }
    frame.state = ViewerState::fromImage(*read.image);
  };
  std::vector<std::string> problems;
  // Both viewers start from the same stored bytes.
  rm.load(image_->fileBytes());
  try {
    // InputEnded is a normal end here as well. A watchdog or a fault is noted as a problem, and
    // the comparison goes on with the files and programs.
    rm.run();
  } catch (const InputEnded&) {
  } catch (const WatchdogExpired&) {
    problems.push_back("the real-mode viewer made " + std::to_string(pc.callsSinceKeyRequest()) +
                       " service calls without asking for a key");
  } catch (const RealModeFault& fault) {
    problems.push_back(std::string("the real-mode viewer faulted: ") + fault.what());
  }
  // The caller's function object outlives this method, so it must not keep references to rm and
  // stateError.
  captureRealMode = nullptr;
  ++counts.scenarios;

  // After each key read; the first one that differs is shown, since all
  // later ones follow from it.
  const std::size_t common = std::min(frames_.size(), realModeFrames.size());
  // A problem already noted, from the run or from an earlier frame, ends the loop, and the checks
  // of the frame count and of the final screen are then passed over too.
  for (std::size_t i = 0; i < common && problems.empty(); ++i) {
    const Frame& a = frames_[i];
    const Frame& b = realModeFrames[i];
    ++counts.screens;
    std::vector<std::string> found = screenDifferences(a.cells, b.cells);
    if (a.cursor != b.cursor)
      found.push_back("cursor: C++ " + std::to_string(a.cursor.row) + "," +
                      std::to_string(a.cursor.column) + ", 8086 " + std::to_string(b.cursor.row) +
                      "," + std::to_string(b.cursor.column));
    std::vector<std::string> state = stateDifferences(a.state, b.state);
    // The named fields first; what they leave (reserved bytes, the document's
    // description, the text and its LineTable) byte by byte.
    if (state.empty() && stateError.empty())
      state = byteDifferences(imageHolding(image_->fileBytes(), a.state), b.fileInMemory);
    for (std::string& d : state) found.push_back(std::move(d));
    if (a.memoryBlockParagraphs != b.memoryBlockParagraphs)
      found.push_back("memory block kept: C++ " + std::to_string(a.memoryBlockParagraphs) +
                      " paragraphs, 8086 " + std::to_string(b.memoryBlockParagraphs));
    if (a.tick != b.tick)
      found.push_back("clock: C++ " + std::to_string(a.tick) + ", 8086 " + std::to_string(b.tick));
    if (!stateError.empty()) found.push_back("the image in memory no longer reads: " + stateError);
    if (!found.empty()) {
      std::string text = where(i, a) + ":";
      for (const std::string& d : found) text += "\n    " + d;
      problems.push_back(text);
    }
  }
  // Reached with no problems when all common frames agree; then one viewer asked for more keys
  // than the other.
  if (problems.empty() && frames_.size() != realModeFrames.size())
    problems.push_back("key reads: C++ " + std::to_string(frames_.size()) + ", 8086 " +
                       std::to_string(realModeFrames.size()));
  if (problems.empty()) {
    ++counts.screens;  // the screen as the run ended
    // Catches what was drawn after the last key read, which no recorded frame holds.
    std::vector<std::string> found = screenDifferences(cellsOf(*machine_), cellsOf(pc));
    if (machine_->cursor() != pc.cursor()) found.push_back("cursor differs");
    if (machine_->memoryBlockParagraphs() != pc.memoryBlockParagraphs())
      found.push_back("memory block kept: C++ " +
                      std::to_string(machine_->memoryBlockParagraphs()) + " paragraphs, 8086 " +
                      std::to_string(pc.memoryBlockParagraphs()));
    if (machine_->exitCode() != pc.exitCode())
      found.push_back("exit code: C++ " +
                      (machine_->exitCode() ? std::to_string(*machine_->exitCode()) : "none") +
                      ", 8086 " + (pc.exitCode() ? std::to_string(*pc.exitCode()) : "none"));
    if (!found.empty()) {
      std::string text = "at the end:";
      for (const std::string& d : found) text += "\n    " + d;
      problems.push_back(text);
    }
  }
  // Files are compared even if the screens differed, since what was written may help to explain
  // why.
  const auto cppFiles = folderContents(host_->folder());
  const auto rmFiles = folderContents(twin.folder());
  if (cppFiles != rmFiles) {
    std::string text = "the files written differ:";
    // This pass covers files that differ or that the 8086 viewer did not write; the next one adds
    // those that it alone wrote. Sizes are shown, not contents, so two files of the same size can
    // still be listed.
    for (const auto& [name, bytes] : cppFiles)
      if (!rmFiles.contains(name) || rmFiles.at(name) != bytes)
        text += "\n    " + name + ": C++ " + std::to_string(bytes.size()) + " bytes, 8086 " +
                (rmFiles.contains(name) ? std::to_string(rmFiles.at(name).size()) + " bytes"
                                        : std::string("none"));
    for (const auto& [name, bytes] : rmFiles)
      if (!cppFiles.contains(name))
        text += "\n    " + name + ": C++ none, 8086 " + std::to_string(bytes.size()) + " bytes";
    problems.push_back(text);
  }
  std::vector<ProgramRun> expected = host_->programsRun();
  // Runs with an empty path are the ones that depend on COMSPEC. With it out of reach the 8086
  // viewer is expected to start none of them, so they are taken off the C++ list; runs with a path
  // stay.
  if (!reach) std::erase_if(expected, [](const ProgramRun& run) { return run.path.empty(); });
  const std::vector<ProgramRun>& ran = twin.programsRun();
  // The form with both end iterators also fails if the lengths differ. Order counts: the same
  // programs in another order are a difference.
  const bool sameRuns = std::equal(expected.begin(), expected.end(), ran.begin(), ran.end(),
                                   [](const ProgramRun& x, const ProgramRun& y) {
                                     return x.path == y.path && x.tail == y.tail;
                                   });
  if (!sameRuns) {
    std::string text = "programs run:";
    for (const ProgramRun& r : expected) text += "\n    C++  " + r.path + " " + r.tail;
    for (const ProgramRun& r : ran) text += "\n    8086 " + r.path + " " + r.tail;
    problems.push_back(text);
  }
  if (!problems.empty()) {
    // Counted once per scenario, however many problems were found.
    ++counts.differing;
    std::string text = "the real-mode viewer differs from the C++ viewer";
    for (const std::string& p : problems) text += "\n  " + p;
    ADD_FAILURE() << text;
  }
}

}  // namespace tildeshow::test
