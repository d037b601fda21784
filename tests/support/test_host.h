#pragma once
// The world around the emulated PC as a test or a fuzzer scripts it: keys
// that arrive at set ticks of a simulated clock, keys that only a wait gets,
// files kept in memory, the programs started, and a log of how often the
// machine called each service. No test framework here: the fuzzers use it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/pc_machine.h"

namespace tildeshow::test {

// The BIOS clock's day, in ticks.
inline constexpr uint64_t kTicksPerDay = 0x1800B0;

struct TimedKey {
  KeyEvent key;
  uint32_t atTick = 0;  // the key arrives when the simulated clock reaches this tick
};

struct ProgramRun {
  std::string path;
  std::string tail;  // the command-tail text as run, without count byte and CR
  // The argument list the host's runner starts for it (where a host made one).
  std::vector<std::string> argv;
  bool operator==(const ProgramRun&) const = default;
};
void PrintTo(const ProgramRun& run, std::ostream* out);

// A fresh empty folder under the system's temporary folder, removed with
// everything in it at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Files kept in memory by name. The empty name and names starting with
// "bad" are refused; a write stores at most storeLimit bytes.
class MemoryFiles final : public HostFiles {
 public:
  std::optional<int> create(std::string_view name) override;
  std::optional<int> open(std::string_view name) override;
  std::size_t write(int handle, std::span<const uint8_t> data) override;
  void close(int handle) override;

  std::map<std::string, std::string> contents;
  std::map<int, std::string> names;  // open host handles
  std::size_t storeLimit = 1'000'000;

 private:
  int openHandle(std::string_view name);
  int nextHandle_ = 100;
};

// How often the machine called each service of the host.
struct CallLog {
  int polls = 0;
  int waits = 0;
  int idles = 0;
  int presents = 0;  // beforeWait
  int keyReads = 0;  // beforeKeyRead
  int drops = 0;     // dropUnfinishedKey
};

class TestHost : public Host {
 public:
  // Keys that arrive when the clock reaches atTick: a poll takes one that has
  // arrived, a wait takes the next one and moves the clock on to its tick.
  std::deque<TimedKey> keys;
  // Keys no poll sees: a wait takes them once `keys` is spent.
  std::deque<KeyEvent> later;
  uint64_t clock = 0;
  bool idleAdvancesClock = true;
  // An idle until a tick or a key moves the clock on to it (the tick, or
  // the next key to arrive) at once, as the terminal's sleep does; else one
  // tick, as a plain idle.
  bool sleepsAhead = true;
  // Once every key is taken and the clock has passed this tick, an idle ends
  // the input (InputEnded): a polling run ends there.
  std::optional<uint64_t> endAfterTick;
  std::vector<std::string> environmentStrings = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  MemoryFiles memoryFiles;
  HostFiles* fileSystem = &memoryFiles;
  std::vector<ProgramRun> runs;
  // Where a program's output left the cursor, for the machine to take.
  std::optional<CursorPosition> outputEnd;
  CallLog calls;
  // Called where the machine asks for a key (BIOS function 00h).
  std::function<void(const PcMachine&)> onKeyRead;
  // Called where the machine is about to wait (a front end presents there).
  std::function<void(const PcMachine&)> onWait;
  // With a machine: its cursor at each wait.
  const PcMachine* machine = nullptr;
  std::vector<CursorPosition> cursorAtWait;

  void type(KeyEvent key, uint32_t atTick = 0) { keys.push_back({key, atTick}); }
  bool keysSpent() const { return keys.empty() && later.empty(); }
  // Drops every key that has arrived by now (typed before a question).
  void dropArrived();

  // Host.
  std::optional<KeyEvent> pollKey() override;
  std::optional<KeyEvent> waitKey() override;
  uint32_t ticksSinceMidnight() override;
  void idle() override;
  void idleUntilTick(uint32_t tick) override;
  void idleUntilKey() override;
  void beforeWait(const PcMachine& m) override;
  void dropUnfinishedKey() override;
  void beforeKeyRead(const PcMachine& m) override;
  HostFiles& files() override;
  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override;
  std::optional<CursorPosition> cursorAfterProgram() override { return outputEnd; }
  std::vector<std::string> environment() override;

 private:
  // An idle with the clock moved on to `until` first, where it sleeps ahead.
  void sleepTo(uint64_t until);
};

}  // namespace tildeshow::test
