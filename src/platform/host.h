#pragma once
// What the emulated PC takes from the world around it: keys, ticks, files and
// a command interpreter. Tests give it a scripted keyboard, a simulated clock,
// a temporary folder and a recorder; the terminal front end gives it real ones.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_services.h"

namespace tildeshow {

class PcMachine;

// Files and devices by name, as DOS create and open see them.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Create (or empty) a file; empty result: refused.
  virtual std::optional<int> create(std::string_view name) = 0;
  // Open an existing file for reading and writing, at its beginning.
  virtual std::optional<int> open(std::string_view name) = 0;
  // Bytes actually stored.
  virtual std::size_t write(int handle, std::span<const uint8_t> data) = 0;
  virtual void close(int handle) = 0;
  // Why the last file named came to nothing (refused, or a write that
  // stopped short), in a few words for a front end to show, once; empty
  // when it was written.
  virtual std::string takeFailure() { return {}; }
};

class Host {
 public:
  virtual ~Host() = default;

  // A key that has arrived, taken from the host; empty when none has.
  virtual std::optional<KeyEvent> pollKey() = 0;
  // Blocks until a key arrives; empty when no key will ever come (the input
  // has ended: a script ran out, the terminal closed).
  virtual std::optional<KeyEvent> waitKey() = 0;

  // BIOS clock: ticks since local midnight (0 to 0x1800AF).
  virtual uint32_t ticksSinceMidnight() = 0;
  // The viewer polls and nothing has changed since its last poll: sleep until
  // the next tick or key. A simulated clock advances here.
  virtual void idle() = 0;
  // As idle, when the viewer is known to wait for the clock to reach `tick`
  // and to look at nothing else before: sleep until that tick, midnight or a
  // key, whichever comes first. A host that cannot sleep so long idles.
  virtual void idleUntilTick(uint32_t tick) {
    (void)tick;
    idle();
  }
  // As idle, when the viewer polls the keyboard and nothing else: only a
  // key can change what it finds, so sleep until one comes.
  virtual void idleUntilKey() { idle(); }

  // The machine is about to wait (key read, key check, tick read): a
  // front end presents what changed.
  virtual void beforeWait(const PcMachine& machine) { (void)machine; }
  // The machine is about to take a key (a key read, or a key check after
  // one that found none), waiting for it if none has come. As beforeWait,
  // except that a host holding a key already may leave the frame out: the
  // machine takes the key at once, and what it shows next replaces that
  // frame before anyone could see it. True: a key is there to take, so the
  // check need not sleep.
  virtual bool beforeKeyWait(const PcMachine& machine) {
    beforeWait(machine);
    return false;
  }

  // The viewer waits for a key right after a check that found none: it has
  // dropped every key typed ahead (the markup's key wait does this). A key
  // the host has only begun to receive was typed ahead too: a terminal drops
  // it (a lone Esc still waiting for its time-out, a sequence in progress).
  virtual void dropUnfinishedKey() {}

  // The viewer asks for a key (BIOS function 00h), before the key is taken
  // or waited for: the test harness records what the screen shows.
  virtual void beforeKeyRead(const PcMachine& machine) { (void)machine; }

  virtual HostFiles& files() = 0;

  // The PC starts a program with its command-tail text (the bytes between
  // the count byte and the CR). Whether it runs is the host's to decide: the
  // terminal host may ask first, on the machine's screen, and runs "/C text"
  // tails with the shell.
  virtual void runProgram(std::string_view path, std::span<const uint8_t> tailText) = 0;
  // Asked once right after runProgram: where the program's output left the
  // cursor, when the host knows (a terminal does). The PC's cursor goes
  // there, as DOS leaves it where the program put it, so what the viewer
  // writes next follows the output.
  virtual std::optional<CursorPosition> cursorAfterProgram() { return std::nullopt; }

  // The environment the machine offers at 2Ch, as "NAME=value" strings.
  virtual std::vector<std::string> environment() = 0;
};

}  // namespace tildeshow
