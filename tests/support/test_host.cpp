#include "support/test_host.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tildeshow::test {

void PrintTo(const ProgramRun& run, std::ostream* out) {
  *out << '"' << run.path << "\" \"" << run.tail << '"';
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tildeshow-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<int> MemoryFiles::create(std::string_view name) {
  if (name.empty() || name.starts_with("bad")) return std::nullopt;
  contents[std::string(name)].clear();
  return openHandle(name);
}

std::optional<int> MemoryFiles::open(std::string_view name) {
  if (!contents.contains(std::string(name))) return std::nullopt;
  return openHandle(name);
}

std::size_t MemoryFiles::write(int handle, std::span<const uint8_t> data) {
  std::string& file = contents[names.at(handle)];
  const std::size_t stored = std::min(data.size(), storeLimit);
  file.append(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(stored));
  return stored;
}

void MemoryFiles::close(int handle) {
  names.erase(handle);
}

int MemoryFiles::openHandle(std::string_view name) {
  names[nextHandle_] = std::string(name);
  return nextHandle_++;
}

void TestHost::dropArrived() {
  while (!keys.empty() && keys.front().atTick <= clock) keys.pop_front();
}

std::optional<KeyEvent> TestHost::pollKey() {
  ++calls.polls;
  if (keys.empty() || keys.front().atTick > clock) return std::nullopt;
  const KeyEvent key = keys.front().key;
  keys.pop_front();
  return key;
}

std::optional<KeyEvent> TestHost::waitKey() {
  ++calls.waits;
  if (machine) cursorAtWait.push_back(machine->cursor());
  if (!keys.empty()) {
    clock = std::max<uint64_t>(clock, keys.front().atTick);
    const KeyEvent key = keys.front().key;
    keys.pop_front();
    return key;
  }
  if (!later.empty()) {
    const KeyEvent key = later.front();
    later.pop_front();
    return key;
  }
  if (endAfterTick) clock = std::max(clock, *endAfterTick);
  return std::nullopt;
}

uint32_t TestHost::ticksSinceMidnight() {
  return static_cast<uint32_t>(clock % kTicksPerDay);
}

void TestHost::idle() {
  ++calls.idles;
  if (idleAdvancesClock) ++clock;
  // Nothing more will ever come: a polling run ends here.
  if (endAfterTick && keysSpent() && clock > *endAfterTick) throw InputEnded();
}

void TestHost::idleUntilTick(uint32_t tick) {
  sleepTo(clock - clock % kTicksPerDay + std::min<uint64_t>(tick, kTicksPerDay));
}

void TestHost::idleUntilKey() {
  sleepTo(UINT64_MAX);
}

void TestHost::sleepTo(uint64_t until) {
  if (!sleepsAhead || !idleAdvancesClock) return idle();
  // Or to the next key to arrive, or the end of the input, if sooner; a
  // tick on at least (the idle's own).
  if (!keys.empty() && keys.front().atTick > clock)
    until = std::min<uint64_t>(until, keys.front().atTick);
  if (endAfterTick && keysSpent()) until = std::min(until, *endAfterTick + 1);
  if (until == UINT64_MAX) until = clock + 1;  // no key will come to a poll
  clock = std::max(clock + 1, until) - 1;
  idle();
}

void TestHost::beforeWait(const PcMachine& m) {
  ++calls.presents;
  if (onWait) onWait(m);
}

void TestHost::dropUnfinishedKey() {
  ++calls.drops;
}

void TestHost::beforeKeyRead(const PcMachine& m) {
  ++calls.keyReads;
  if (onKeyRead) onKeyRead(m);
}

HostFiles& TestHost::files() {
  return *fileSystem;
}

void TestHost::runProgram(std::string_view path, std::span<const uint8_t> tailText) {
  runs.push_back({std::string(path), std::string(tailText.begin(), tailText.end()), {}});
}

std::vector<std::string> TestHost::environment() {
  return environmentStrings;
}

}  // namespace tildeshow::test
