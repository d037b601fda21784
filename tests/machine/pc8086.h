#pragma once
// A PC with an 8086 for the image's own code (the viewer of realmode/): the
// CPU emulated by unicorn in 1 MB of memory, the program loaded as DOS loads
// an MZ file, and its BIOS and DOS calls (INT 10h, 16h, 1Ah, 20h, 21h) and
// port reads served by a PcMachine, whose video memory it shares. The
// differential tests run the same scenario on the C++ viewer and on the
// image's code with one machine each; nothing that ships uses it.
//
// It counts clocks as a 4.77 MHz 8088 spends them (clock_8088.h), the BIOS
// and DOS calls at an estimate each (pc8086_services.cpp), and in the colour
// modes its status port (3DAh) follows the colour adapter's beam at that
// count (cga_beam.h); a store into the adapter's memory while the beam
// draws is snow, and is counted. In mode 7 the status port is the
// PcMachine's, as the monochrome adapter does not snow.

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock_8088.h"
#include "platform/pc_machine.h"

namespace tildeshow {

// The program did something no PC of ours serves: an interrupt or function
// we do not provide, an invalid instruction, memory out of reach, or a long
// run without any service call. The message names it and CS:IP.
struct Pc8086Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Pc8086 {
 public:
  struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
    uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0, flags = 0;
  };

  // Where the loader puts things.
  static constexpr uint16_t kEnvironmentSegment = 0x0E00;
  static constexpr uint16_t kMemoryTopSegment = 0xA000;
  // Blocks of code the program may run without calling any service.
  static constexpr uint64_t kSpinBlocks = 50'000'000;

  explicit Pc8086(PcMachine& pc);
  ~Pc8086();
  Pc8086(const Pc8086&) = delete;
  Pc8086& operator=(const Pc8086&) = delete;

  // Loads an MZ file as DOS does: the program segment prefix at the machine's
  // program segment (INT 20h at 0, the environment, the two FCBs, the command
  // tail at 80h), the load module at PSP + 10h with its relocations applied,
  // SS:SP and CS:IP from the header, DS = ES = PSP. Refuses what is not MZ.
  void load(std::span<const uint8_t> file, std::string_view commandTail = "");

  // Runs until the program ends (INT 20h or 21h/4Ch). What a service throws
  // (InputEnded, WatchdogExpired) comes through; faults throw Pc8086Fault.
  void run();
  bool ended() const { return ended_; }

  uint16_t programSegment() const { return psp_; }
  Registers registers() const;
  uint8_t byte(uint16_t segment, uint16_t offset) const;
  std::vector<uint8_t> bytes(uint16_t segment, uint16_t offset, std::size_t count) const;
  // The loaded file as it stands in memory now: its header, then the load
  // module's bytes read back from memory.
  std::vector<uint8_t> fileInMemory() const;
  // Interrupt calls and port reads served so far.
  uint64_t serviceCalls() const { return serviceCalls_; }
  // 8088 clocks since the program was loaded.
  uint64_t clocks() const { return clock_.now(); }
  // The clocks the calls of one service have taken so far, beyond their
  // INT instructions: an interrupt and the function in AH.
  uint64_t serviceClocks(uint8_t interrupt, uint8_t function) const {
    const auto found = serviceClocks_.find(static_cast<uint16_t>(interrupt << 8 | function));
    return found == serviceClocks_.end() ? 0 : found->second;
  }
  // Stores into the colour adapter's memory made while the beam drew, and
  // where and when the first one was.
  uint64_t snowStores() const { return snowStores_; }
  std::string firstSnow() const { return firstSnow_; }

 private:
  struct Engine;
  void serveInterrupt(uint32_t number);
  uint32_t servePortRead(uint16_t port);
  void serveVideo();
  void serveKeyboard();
  void serveClock();
  void serveDos();
  void countInstruction(uint32_t address, uint32_t bytes);
  void videoStored(uint32_t address);
  bool colourText() const;
  // BIOS time: clocks spent, and waits on the beam as the BIOS waits in
  // the colour modes.
  void spend(uint64_t clocks) { clock_.spend(clocks); }
  void spendWritingCells(uint16_t count);
  void spendScrolling(uint8_t lines, const ScreenWindow& window);
  void spendTeletype();
  [[noreturn]] void fault(const std::string& what) const;
  void videoToMachine();
  // The machine's cells of the page shown from first up to last (indexes in
  // the page, inclusive).
  void videoFromMachine(int first = 0, int last = kScreenRows * kScreenColumns - 1);
  std::vector<uint8_t> stringAt(uint16_t segment, uint16_t offset, uint8_t end,
                                std::size_t limit) const;

  PcMachine& pc_;
  std::unique_ptr<Engine> engine_;
  uint16_t psp_ = 0;
  std::vector<uint8_t> header_;
  std::size_t moduleBytes_ = 0;
  bool ended_ = false;
  uint64_t serviceCalls_ = 0;
  i8088::Clock clock_;
  // The timing of each instruction met, by address (the code is taken not
  // to change while it runs): direct-mapped, cleared by load().
  struct KnownTiming {
    uint32_t address = ~0u;
    i8088::Timing timing;
  };
  std::vector<KnownTiming> timings_;
  uint64_t snowStores_ = 0;
  std::map<uint16_t, uint64_t> serviceClocks_;
  std::string firstSnow_;
  uint64_t blocksSinceService_ = 0;
  uint64_t videoChangeMark_ = 0;
  bool videoWritten_ = true;  // the program stored into video memory since the last look
  int changedFirst_ = 0;      // cells a service may have changed, when it knows
  int changedLast_ = -1;
  std::exception_ptr pending_;
};

}  // namespace tildeshow
