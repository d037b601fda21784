// The scenario harness: the real viewer on an emulated PC with a scripted
// keyboard, a simulated clock, a temporary folder and a recorder of the
// programs it runs.

#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "image/image_writer.h"
#include "support/differential.h"
#include "support/invariants.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"

namespace tildeshow::test {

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

Scenario::Scenario(const std::vector<std::string>& lines, std::string_view title)
    : Scenario(imageOf(lines, title)) {}

Scenario::Scenario(std::vector<uint8_t> imageBytes)
    : host_(std::make_unique<ScriptedHost>([this](Frame& frame) {
        if (state_) frame.state = *state_;
      })),
      imageBytes_(std::move(imageBytes)) {}

Scenario::Scenario(std::initializer_list<const char*> lines, std::string_view title)
    : Scenario(std::vector<std::string>(lines.begin(), lines.end()), title) {}

Scenario::~Scenario() = default;

Scenario& Scenario::mode(uint8_t videoMode) {
  settings_.videoMode = videoMode;
  return *this;
}

Scenario& Scenario::page(uint8_t activePage) {
  settings_.activePage = activePage;
  return *this;
}

Scenario& Scenario::statusNeverChanges() {
  settings_.statusNeverChanges = true;
  return *this;
}

Scenario& Scenario::programEffect(std::function<void(PcMachine&)> effect) {
  host_->setProgramEffect(std::move(effect));
  return *this;
}

Scenario& Scenario::commands(CommandPolicy policy) {
  host_->setPolicy(policy);
  return *this;
}

Scenario& Scenario::environment(std::vector<std::string> strings) {
  host_->environmentStrings = std::move(strings);
  return *this;
}

Scenario& Scenario::startTick(uint32_t tick) {
  host_->clock = tick;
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
  host_->endAfterTick = tick;
  return *this;
}

Scenario& Scenario::watchdog(uint64_t serviceCalls) {
  watchdog_ = serviceCalls;
  return *this;
}

Scenario& Scenario::imageFile(std::string name) {
  imageFile_ = std::move(name);
  return *this;
}

Scenario& Scenario::shell(std::string path) {
  host_->setShell(std::move(path));
  return *this;
}

Scenario& Scenario::book(BookReader read) {
  host_->setBook(imageBytes_, std::move(read));
  return *this;
}

BookReader bookBeside(const std::filesystem::path& image) {
  const std::filesystem::path folder = image.parent_path();
  return [folder](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    std::ifstream in(folder / std::string(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
}

Scenario& Scenario::run() {
  // The real-mode run's world is a copy of this one as it is before the run.
  std::optional<RealModeRun> realMode;
  if (realModeRequested()) realMode.emplace(*host_);
  if (imageFile_) {
    std::ifstream in(folder() / *imageFile_, std::ios::binary);
    if (!in) ADD_FAILURE() << "no image file " << *imageFile_ << " in the scenario's folder";
    imageBytes_.assign(std::istreambuf_iterator<char>(in), {});
  }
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
  host_->attach(*machine_);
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
  if (const std::string stray = unaskedHandleCall(machine_->handleCalls()); !stray.empty())
    ADD_FAILURE() << "the C++ viewer made " << stray;
  if (realMode && !watchdogExpired_)
    realMode->compare({*image_, *machine_, *host_}, settings);
  else if (realMode)
    realMode->skip();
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
  return rowGlyphs(cells(), r);
}

std::string Scenario::rowText(int r) const {
  return test::rowText(cells(), r);
}

Cells Scenario::cells() const {
  return cellsOf(machine());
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

TestHost& Scenario::host() {
  return *host_;
}

const std::vector<Frame>& Scenario::frames() const {
  return host_->frames();
}

const std::vector<ProgramRun>& Scenario::programsRun() const {
  return host_->runs;
}

std::filesystem::path Scenario::folder() const {
  return host_->folder();
}

uint32_t Scenario::tick() const {
  return host_->ticksSinceMidnight();
}

std::string Scenario::screenText() const {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    out += rowText(r);
    out += '\n';
  }
  return out;
}

bool Scenario::realModeRequested() {
  const char* value = std::getenv("TILDESHOW_REALMODE");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace tildeshow::test
