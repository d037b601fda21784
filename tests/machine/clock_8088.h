#pragma once
// The clocks a 4.77 MHz 8088 spends on the code the 8086 machine runs.
//
// Each instruction costs its execution clocks from the 8086 timing tables
// (base clocks plus the effective-address clocks of a memory operand, 2 for
// a segment prefix), with 4 more for every word the instruction moves to or
// from memory or a port, which the 8088's 8-bit bus moves a byte at a time.
// MUL and DIV, whose clocks depend on the operands, take the middle of the
// table's range. Instruction bytes come through the 4-byte queue: the bus
// fetches one byte in 4 clocks whenever the instruction executing leaves it
// free (its clocks less 4 per data byte it moves); an instruction that
// finds fewer of its bytes queued than it has waits 4 clocks for each
// missing byte (less what the fetch under way has done). A taken jump,
// call, return or interrupt empties the queue.
//
// What the count leaves out makes a real PC slower than it: DRAM refresh
// (a bus cycle every 15 us on the PC, about 5%), wait states of the I/O bus
// and of the colour adapter's memory, and the clocks an execution unit
// waits for a bus cycle to end before its own begins (up to 3 per memory
// access).

#include <cstdint>
#include <optional>
#include <span>

namespace tildeshow::i8088 {

// 14.31818 MHz / 3.
inline constexpr double kClocksPerSecond = 4'772'727.0;

// How an instruction goes on.
enum class Flow : uint8_t {
  next,      // to the next instruction
  branch,    // a conditional jump or loop: taken or not
  transfer,  // always elsewhere: jump, call, return, interrupt
  repeat,    // a REP string instruction, one repetition per step
};

struct Timing {
  uint16_t clocks = 0;       // not taken, for a branch; before the first repetition
  uint16_t takenClocks = 0;  // a branch taken
  uint8_t busBytes = 0;      // data bytes moved (per repetition, for a repeat)
  uint8_t perRepeat = 0;     // clocks per repetition
  uint8_t perCount = 0;      // clocks per bit of CL, for a shift or rotate by CL
  Flow flow = Flow::next;
};

// The timing of the instruction at the start of `code` (six bytes, or what
// there is), from the tables.
Timing timingOf(std::span<const uint8_t> code);
inline bool needsCx(const Timing& t) {
  return t.flow == Flow::repeat || t.perCount != 0;
}

class Clock {
 public:
  // At the start of each instruction (of each repetition of a REP one):
  // where it is, its timing and length, and CX (read only for a REP
  // instruction or a shift by CL: see needsCx).
  void instruction(uint32_t address, const Timing& timing, uint8_t bytes, uint16_t cx);
  // Clocks spent outside the program's code (in the BIOS): the queue
  // comes back empty.
  void spend(uint64_t clocks);
  // Clocks since reset: the end of the instruction begun last, except a
  // branch, which counts once the next instruction shows where it went.
  uint64_t now() const { return now_; }
  void reset() { *this = Clock{}; }

 private:
  void execute(unsigned bytes, unsigned clocks, unsigned busBytes, bool flush);

  uint64_t now_ = 0;
  unsigned queued_ = 0;   // instruction bytes in the queue
  unsigned fetched_ = 0;  // clocks the fetch under way has had
  struct Branch {
    uint32_t next = 0;  // the address it goes on at when not taken
    uint8_t bytes = 0;
    Timing timing;
  };
  std::optional<Branch> branch_;
  std::optional<uint32_t> repeating_;  // the REP instruction run last
};

}  // namespace tildeshow::i8088
