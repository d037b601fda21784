// The 8088's clocks: the 8086 timing tables, instruction by instruction,
// and the prefetch queue (clock_8088.h says what is counted).

#include "machine/clock_8088.h"

namespace tildeshow::i8088 {

namespace {

constexpr unsigned kQueueBytes = 4;
constexpr unsigned kClocksPerBusByte = 4;
constexpr unsigned kPrefixClocks = 2;
// The 8088 moves a word in two bus cycles: 4 clocks over the 8086's figure.
constexpr unsigned kWordPenalty = 4;

// The addressing byte: whether it names memory and the effective-address
// clocks it costs.
struct Operand {
  bool memory = false;
  unsigned ea = 0;
  unsigned reg = 0;  // the middle field: a register or a group's operation
};

Operand operandOf(uint8_t modrm) {
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  Operand o{mod != 3, 0, (modrm >> 3) & 7u};
  if (!o.memory) return o;
  // [BX+SI] [BX+DI] [BP+SI] [BP+DI] [SI] [DI] [BP] [BX]
  constexpr unsigned kBase[8] = {7, 8, 8, 7, 5, 5, 5, 5};
  if (mod == 0)
    o.ea = rm == 6 ? 6 : kBase[rm];  // rm 6 alone is a direct address
  else
    o.ea = kBase[rm] + 4;  // with a displacement: 11, 12, 9
  return o;
}

// An instruction with an addressing byte: its register and memory forms,
// the memory form moving `transfers` operands of the instruction's width.
Timing rm(const Operand& o, bool wide, unsigned regClocks, unsigned memClocks, unsigned transfers) {
  Timing t;
  if (!o.memory) {
    t.clocks = static_cast<uint16_t>(regClocks);
    return t;
  }
  t.clocks = static_cast<uint16_t>(memClocks + o.ea + (wide ? kWordPenalty * transfers : 0));
  t.busBytes = static_cast<uint8_t>(transfers * (wide ? 2 : 1));
  return t;
}

Timing plain(unsigned clocks, unsigned busBytes = 0) {
  Timing t;
  t.clocks = static_cast<uint16_t>(clocks);
  t.busBytes = static_cast<uint8_t>(busBytes);
  return t;
}

// Moves `words` words over the stack or memory (pushes, pops, calls).
Timing words(unsigned clocks, unsigned wordCount, Flow flow = Flow::next) {
  Timing t = plain(clocks + kWordPenalty * wordCount, 2 * wordCount);
  t.flow = flow;
  return t;
}

Timing branch(unsigned notTaken, unsigned taken) {
  Timing t = plain(notTaken);
  t.takenClocks = static_cast<uint16_t>(taken);
  t.flow = Flow::branch;
  return t;
}

Timing transfer(unsigned clocks) {
  Timing t = plain(clocks);
  t.flow = Flow::transfer;
  return t;
}

// A string instruction: alone, or repeated (9 clocks, then each repetition).
Timing string(bool repeated, bool wide, unsigned alone, unsigned perRepeat, unsigned transfers) {
  const unsigned penalty = wide ? kWordPenalty * transfers : 0;
  const unsigned bus = transfers * (wide ? 2 : 1);
  if (!repeated) return plain(alone + penalty, bus);
  Timing t = plain(9);
  t.perRepeat = static_cast<uint8_t>(perRepeat + penalty);
  t.busBytes = static_cast<uint8_t>(bus);
  t.flow = Flow::repeat;
  return t;
}

// MUL, IMUL, DIV, IDIV: the middle of each range, register and memory.
struct Arithmetic {
  unsigned reg8, reg16, mem8, mem16;
};
constexpr Arithmetic kMultiplyDivide[4] = {
    {73, 125, 79, 131},   // MUL: 70-77, 118-133, (76-83)+EA, (124-139)+EA
    {89, 141, 95, 147},   // IMUL: 80-98, 128-154, (86-104)+EA, (134-160)+EA
    {85, 153, 91, 159},   // DIV: 80-90, 144-162, (86-96)+EA, (150-168)+EA
    {106, 174, 112, 180}  // IDIV: 101-112, 165-184, (107-118)+EA, (171-190)+EA
};

Timing timingAfterPrefixes(std::span<const uint8_t> code, bool repeated) {
  const uint8_t op = code[0];
  const bool wide = (op & 1) != 0;
  const Operand o = operandOf(code.size() > 1 ? code[1] : 0);
  if (op < 0x40 && (op & 7) < 6) {
    // ADD OR ADC SBB AND SUB XOR CMP: r/m,reg  reg,r/m  acc,imm
    const bool compare = (op & 0x38) == 0x38;
    switch (op & 7) {
      case 0:
      case 1:
        return compare ? rm(o, wide, 3, 9, 1) : rm(o, wide, 3, 16, 2);
      case 2:
      case 3:
        return rm(o, wide, 3, 9, 1);
      default:
        return plain(4);
    }
  }
  switch (op) {
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
      return words(10, 1);  // PUSH segment
    case 0x07:
    case 0x17:
    case 0x1F:
      return words(8, 1);  // POP segment
    case 0x27:
    case 0x2F:
      return plain(4);  // DAA DAS
    case 0x37:
    case 0x3F:
      return plain(8);  // AAA AAS
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      return o.reg == 7 ? rm(o, wide, 4, 10, 1) : rm(o, wide, 4, 17, 2);
    case 0x84:
    case 0x85:
      return rm(o, wide, 3, 9, 1);  // TEST
    case 0x86:
    case 0x87:
      return rm(o, wide, 4, 17, 2);  // XCHG
    case 0x88:
    case 0x89:
      return rm(o, wide, 2, 9, 1);
    case 0x8A:
    case 0x8B:
      return rm(o, wide, 2, 8, 1);
    case 0x8C:
      return rm(o, true, 2, 9, 1);
    case 0x8D:
      return plain(2 + o.ea);  // LEA
    case 0x8E:
      return rm(o, true, 2, 8, 1);
    case 0x8F:
      return o.memory ? rm(o, true, 0, 17, 2) : words(8, 1);
    case 0x98:
      return plain(2);  // CBW
    case 0x99:
      return plain(5);  // CWD
    case 0x9A:
      return words(28, 2, Flow::transfer);  // CALL far
    case 0x9B:
      return plain(4);  // WAIT
    case 0x9C:
      return words(10, 1);  // PUSHF
    case 0x9D:
      return words(8, 1);  // POPF
    case 0x9E:
    case 0x9F:
      return plain(4);  // SAHF LAHF
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
      return plain(10 + (wide ? kWordPenalty : 0), wide ? 2 : 1);
    case 0xA4:
    case 0xA5:
      return string(repeated, wide, 18, 17, 2);  // MOVS
    case 0xA6:
    case 0xA7:
      return string(repeated, wide, 22, 22, 2);  // CMPS
    case 0xA8:
    case 0xA9:
      return plain(4);  // TEST acc,imm
    case 0xAA:
    case 0xAB:
      return string(repeated, wide, 11, 10, 1);  // STOS
    case 0xAC:
    case 0xAD:
      return string(repeated, wide, 12, 13, 1);  // LODS
    case 0xAE:
    case 0xAF:
      return string(repeated, wide, 15, 15, 1);  // SCAS
    case 0xC2:
      return words(20, 1, Flow::transfer);  // RET imm
    case 0xC3:
      return words(16, 1, Flow::transfer);  // RET
    case 0xC4:
    case 0xC5:
      return rm(o, true, 0, 16, 2);  // LES LDS
    case 0xC6:
    case 0xC7:
      return rm(o, wide, 4, 10, 1);
    case 0xCA:
      return words(25, 2, Flow::transfer);  // RETF imm
    case 0xCB:
      return words(26, 2, Flow::transfer);  // RETF
    case 0xCC:
      return words(52, 5, Flow::transfer);  // INT 3: flags, CS, IP pushed, the vector read
    case 0xCD:
      return words(51, 5, Flow::transfer);  // INT n
    case 0xCE:
      return plain(4);  // INTO, not taken
    case 0xCF:
      return words(24, 3, Flow::transfer);  // IRET
    case 0xD0:
    case 0xD1:
      return rm(o, wide, 2, 15, 2);  // shift or rotate by 1
    case 0xD2:
    case 0xD3: {
      Timing t = rm(o, wide, 8, 20, 2);  // by CL
      t.perCount = 4;
      return t;
    }
    case 0xD4:
      return plain(83);  // AAM
    case 0xD5:
      return plain(60);  // AAD
    case 0xD7:
      return plain(11, 1);  // XLAT
    case 0xE0:
      return branch(5, 19);  // LOOPNZ
    case 0xE1:
      return branch(6, 18);  // LOOPZ
    case 0xE2:
      return branch(5, 17);  // LOOP
    case 0xE3:
      return branch(6, 18);  // JCXZ
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
      return plain(10 + (wide ? kWordPenalty : 0), wide ? 2 : 1);  // IN OUT port
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
      return plain(8 + (wide ? kWordPenalty : 0), wide ? 2 : 1);  // IN OUT DX
    case 0xE8:
      return words(19, 1, Flow::transfer);  // CALL near
    case 0xE9:
    case 0xEA:
    case 0xEB:
      return transfer(15);  // JMP
    case 0xF6:
    case 0xF7:
      switch (o.reg) {
        case 0:
        case 1:
          return rm(o, wide, 5, 11, 1);  // TEST r/m,imm
        case 2:
        case 3:
          return rm(o, wide, 3, 16, 2);  // NOT NEG
        default: {
          const Arithmetic& a = kMultiplyDivide[o.reg - 4];
          return rm(o, wide, wide ? a.reg16 : a.reg8, wide ? a.mem16 : a.mem8, 1);
        }
      }
    case 0xFE:
      return rm(o, false, 3, 15, 2);  // INC DEC r/m8
    case 0xFF:
      switch (o.reg) {
        case 0:
        case 1:
          return rm(o, true, 3, 15, 2);  // INC DEC r/m16
        case 2: {
          Timing t = o.memory ? rm(o, true, 0, 21, 2) : words(16, 1);  // CALL near r/m
          t.flow = Flow::transfer;
          return t;
        }
        case 3: {
          Timing t = rm(o, true, 0, 37, 4);  // CALL far m
          t.flow = Flow::transfer;
          return t;
        }
        case 4: {
          Timing t = o.memory ? rm(o, true, 0, 18, 1) : plain(11);  // JMP near r/m
          t.flow = Flow::transfer;
          return t;
        }
        case 5: {
          Timing t = rm(o, true, 0, 24, 2);  // JMP far m
          t.flow = Flow::transfer;
          return t;
        }
        default:
          return o.memory ? rm(o, true, 0, 16, 2) : words(11, 1);  // PUSH r/m
      }
    default:
      break;
  }
  if (op >= 0x40 && op <= 0x4F) return plain(2);               // INC DEC r16
  if (op >= 0x50 && op <= 0x57) return words(11, 1);           // PUSH r16
  if (op >= 0x58 && op <= 0x5F) return words(8, 1);            // POP r16
  if (op >= 0x70 && op <= 0x7F) return branch(4, 16);          // Jcc
  if (op >= 0x90 && op <= 0x97) return plain(3);               // XCHG AX,r16; NOP
  if (op >= 0xB0 && op <= 0xBF) return plain(4);               // MOV r,imm
  if (op >= 0xD8 && op <= 0xDF) return rm(o, false, 2, 8, 1);  // ESC
  return plain(2);  // the flag instructions (F5, F8-FD), HLT, and anything else
}

}  // namespace

Timing timingOf(std::span<const uint8_t> code) {
  unsigned prefixes = 0;
  bool repeated = false;
  while (prefixes < code.size()) {
    const uint8_t b = code[prefixes];
    if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0) {
      ++prefixes;
    } else if (b == 0xF2 || b == 0xF3) {
      repeated = true;
      ++prefixes;
    } else {
      break;
    }
  }
  if (prefixes >= code.size()) return plain(kPrefixClocks * prefixes);
  Timing t = timingAfterPrefixes(code.subspan(prefixes), repeated);
  // A REP prefix is part of a string instruction's own figure.
  const unsigned prefixClocks = kPrefixClocks * (prefixes - (repeated ? 1 : 0));
  t.clocks = static_cast<uint16_t>(t.clocks + prefixClocks);
  if (t.takenClocks) t.takenClocks = static_cast<uint16_t>(t.takenClocks + prefixClocks);
  return t;
}

void Clock::execute(unsigned bytes, unsigned clocks, unsigned busBytes, bool flush) {
  if (queued_ < bytes) {
    now_ += (bytes - queued_) * kClocksPerBusByte - fetched_;
    queued_ = 0;
    fetched_ = 0;
  } else {
    queued_ -= bytes;
  }
  now_ += clocks;
  if (flush) {
    queued_ = 0;
    fetched_ = 0;
    return;
  }
  const unsigned busFree =
      clocks > kClocksPerBusByte * busBytes ? clocks - kClocksPerBusByte * busBytes : 0;
  fetched_ += busFree;
  queued_ += fetched_ / kClocksPerBusByte;
  fetched_ %= kClocksPerBusByte;
  if (queued_ >= kQueueBytes) {
    queued_ = kQueueBytes;
    fetched_ = 0;
  }
}

void Clock::instruction(uint32_t address, const Timing& t, uint8_t bytes, uint16_t cx) {
  if (branch_) {
    const bool taken = address != branch_->next;
    const Timing& b = branch_->timing;
    execute(branch_->bytes, taken ? b.takenClocks : b.clocks, 0, taken);
    branch_.reset();
  }
  if (t.flow == Flow::repeat) {
    // A repetition of the instruction run last needs no bytes and no start.
    const bool again = repeating_ == address;
    repeating_ = address;
    const unsigned clocks = (again ? 0 : t.clocks) + (cx != 0 ? t.perRepeat : 0);
    execute(again ? 0 : bytes, clocks, cx != 0 ? t.busBytes : 0, false);
    return;
  }
  repeating_.reset();
  if (t.flow == Flow::branch) {
    branch_ = Branch{address + bytes, bytes, t};
    return;
  }
  const unsigned counted = t.perCount * static_cast<unsigned>(cx & 0xFF);
  execute(bytes, t.clocks + counted, t.busBytes, t.flow == Flow::transfer);
}

void Clock::spend(uint64_t clocks) {
  now_ += clocks;
  queued_ = 0;
  fetched_ = 0;
}

}  // namespace tildeshow::i8088
