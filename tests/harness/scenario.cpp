// The scenario harness: the real viewer on an emulated PC with a scripted
// keyboard, a simulated clock, a temporary folder and a recorder of the
// programs it runs.

#include "harness/scenario.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <system_error>

#include "core/image_writer.h"
#include "core/view_loop.h"
#include "core/viewer.h"
#include "platform/cp437.h"
#include "term/files.h"

namespace tildeshow::test {

namespace {

constexpr uint64_t kTicksPerDay = 0x1800B0;

// Scan codes of the main keyboard's printable keys, by their unshifted and
// shifted characters.
struct KeyCap {
  char plain;
  char shifted;
  uint8_t scanCode;
};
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

std::filesystem::path makeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tildeshow-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  return pattern;
}

}  // namespace

namespace key {

KeyEvent f(int n) {
  return {0x00, static_cast<uint8_t>(0x3B + n - 1)};
}

KeyEvent shiftF(int n) {
  return {0x00, static_cast<uint8_t>(0x54 + n - 1)};
}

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
  for (const KeyCap& cap : kKeyCaps)
    if (cap.plain == c || cap.shifted == c) return {static_cast<uint8_t>(c), cap.scanCode};
  ADD_FAILURE() << "no key gives the character 0x" << std::hex << (static_cast<int>(c) & 0xFF);
  return {static_cast<uint8_t>(c), 0};
}

std::vector<KeyEvent> text(std::string_view s) {
  std::vector<KeyEvent> keys;
  for (const char c : s) keys.push_back(ch(c));
  return keys;
}

}  // namespace key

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
  return std::move(build.bytes);
}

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
  explicit ScriptedHost(Scenario& scenario)
      : scenario_(scenario), folder_(makeTemporaryFolder()), files_(folder_) {}

  ~ScriptedHost() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The script.
  void addKey(KeyEvent key) { script_.push_back({key, scriptTick_}); }
  void addKeyAt(uint32_t tick, KeyEvent key) {
    scriptTick_ = tick;
    addKey(key);
  }
  void setUntil(uint32_t tick) { until_ = tick; }
  void setClock(uint32_t tick) { clock_ = tick; }
  void setEnvironment(std::vector<std::string> strings) { environment_ = std::move(strings); }

  uint64_t clock() const { return clock_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<ProgramRun>& programsRun() const { return programsRun_; }

  // Host.
  std::optional<KeyEvent> pollKey() override {
    if (script_.empty() || script_.front().atTick > clock_) return std::nullopt;
    return take();
  }

  std::optional<KeyEvent> waitKey() override {
    if (script_.empty()) {
      clock_ = std::max<uint64_t>(clock_, until_);
      return std::nullopt;
    }
    clock_ = std::max<uint64_t>(clock_, script_.front().atTick);
    return take();
  }

  uint32_t ticksSinceMidnight() override { return static_cast<uint32_t>(clock_ % kTicksPerDay); }

  void idle() override {
    ++clock_;
    // Nothing more will ever come: a polling run ends here.
    if (script_.empty() && clock_ > until_) throw InputEnded();
  }

  void beforeKeyRead(const PcMachine& machine) override {
    Frame frame;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        frame.cells[static_cast<std::size_t>(r * kScreenColumns + c)] = machine.cell(r, c);
    frame.cursor = machine.cursor();
    if (scenario_.state_) frame.state = *scenario_.state_;
    frame.changeCount = machine.changeCount();
    frame.tick = static_cast<uint32_t>(clock_ % kTicksPerDay);
    scenario_.frames_.push_back(frame);
  }

  HostFiles& files() override { return files_; }

  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override {
    programsRun_.push_back({std::string(path), std::string(tailText.begin(), tailText.end())});
  }

  std::vector<std::string> environment() override { return environment_; }

 private:
  KeyEvent take() {
    const KeyEvent key = script_.front().key;
    script_.pop_front();
    return key;
  }

  Scenario& scenario_;
  std::filesystem::path folder_;
  PosixFiles files_;
  std::deque<TimedKey> script_;
  uint32_t scriptTick_ = 0;
  uint64_t until_ = 0;
  uint64_t clock_ = 0;
  std::vector<std::string> environment_ = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  std::vector<ProgramRun> programsRun_;
};

Scenario::Scenario(const std::vector<std::string>& lines, std::string_view title)
    : Scenario(imageOf(lines, title)) {}

Scenario::Scenario(std::vector<uint8_t> imageBytes)
    : host_(std::make_unique<ScriptedHost>(*this)), imageBytes_(std::move(imageBytes)) {}

Scenario::Scenario(std::initializer_list<const char*> lines, std::string_view title)
    : Scenario(std::vector<std::string>(lines.begin(), lines.end()), title) {}

Scenario::~Scenario() = default;

Scenario& Scenario::mode(uint8_t videoMode) {
  settings_.videoMode = videoMode;
  return *this;
}

Scenario& Scenario::commands(CommandPolicy policy) {
  settings_.commandPolicy = policy;
  return *this;
}

Scenario& Scenario::environment(std::vector<std::string> strings) {
  host_->setEnvironment(std::move(strings));
  return *this;
}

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

Scenario& Scenario::keyAt(uint32_t tick, KeyEvent key) {
  host_->addKeyAt(tick, key);
  return *this;
}

Scenario& Scenario::until(uint32_t tick) {
  host_->setUntil(tick);
  return *this;
}

Scenario& Scenario::watchdog(uint64_t serviceCalls) {
  watchdog_ = serviceCalls;
  return *this;
}

Scenario& Scenario::run() {
  ImageReadResult read = DocumentImage::read(std::move(imageBytes_));
  if (!read.image) {
    ADD_FAILURE() << "the reader refused the test image: " << read.error;
    return *this;
  }
  image_.emplace(std::move(*read.image));
  state_ = std::make_unique<ViewerState>(ViewerState::fromImage(*image_));
  PcMachine::Settings settings = settings_;
  settings.watchdogLimit = watchdog_;
  machine_ = std::make_unique<PcMachine>(*host_, settings);
  Viewer v{*image_, *state_, *machine_};
  try {
    tildeshow::run(v);
  } catch (const InputEnded&) {
    // The script ran out: the normal end of a scenario that does not quit.
  } catch (const WatchdogExpired&) {
    watchdogExpired_ = true;
    ADD_FAILURE() << "watchdog: the viewer made " << machine_->callsSinceKeyRequest()
                  << " service calls without asking for a key";
  }
  return *this;
}

bool Scenario::quit() const {
  return machine_ && machine_->exitCode().has_value();
}

std::optional<uint8_t> Scenario::exitCode() const {
  return machine_ ? machine_->exitCode() : std::nullopt;
}

bool Scenario::watchdogExpired() const {
  return watchdogExpired_;
}

std::string Scenario::row(int r) const {
  std::string out;
  for (int c = 0; c < kScreenColumns; ++c) out += glyph(ch(r, c));
  return out;
}

std::string Scenario::rowText(int r) const {
  std::string out = row(r);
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

uint32_t Scenario::tick() const {
  return static_cast<uint32_t>(host_->clock() % kTicksPerDay);
}

std::string Scenario::screenText() const {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    out += rowText(r);
    out += '\n';
  }
  return out;
}

}  // namespace tildeshow::test
