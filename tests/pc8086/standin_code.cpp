#include "standin_code.h"

#include <cstring>

namespace tildeshow::standin {

namespace {
// 8086 opcodes used below.
constexpr uint8_t kMovSpImm16 = 0xBC;
constexpr uint8_t kCallRel16 = 0xE8;
constexpr uint8_t kMovAxImm16 = 0xB8;
constexpr uint8_t kMovAhImm8 = 0xB4;
constexpr uint8_t kMovDxImm16 = 0xBA;
constexpr uint8_t kInt = 0xCD;
constexpr uint8_t kRet = 0xC3;
constexpr uint8_t kNop = 0x90;
constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint16_t kDosExitWithCode0 = 0x4C00;  // AH = 4Ch, AL = return code 0
constexpr uint8_t kDosPrintString = 0x09;

void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

std::array<uint8_t, layout::kEntryCode.size> entryCode() {
  std::array<uint8_t, layout::kEntryCode.size> code{};
  code.fill(kNop);
  uint8_t* p = code.data();
  *p++ = kMovSpImm16;  // MOV SP, stack top
  put16(p, layout::kStackTop);
  p += 2;
  *p++ = kCallRel16;  // CALL start-up, relative to the next instruction
  const uint16_t next = static_cast<uint16_t>(layout::kEntryCode.address + (p - code.data()) + 2);
  put16(p, static_cast<uint16_t>(layout::kViewerCode.address - next));
  p += 2;
  *p++ = kMovAxImm16;  // MOV AX, 4C00h
  put16(p, kDosExitWithCode0);
  p += 2;
  *p++ = kInt;  // INT 21h
  *p++ = kDosInterrupt;
  return code;
}

std::vector<uint8_t> startupRoutine() {
  constexpr std::size_t kCodeBytes = 8;
  std::vector<uint8_t> code(kCodeBytes);
  code[0] = kMovAhImm8;  // MOV AH, 09h
  code[1] = kDosPrintString;
  code[2] = kMovDxImm16;  // MOV DX, the line (DS is the program segment at entry)
  put16(&code[3], static_cast<uint16_t>(layout::kViewerCode.address + kCodeBytes));
  code[5] = kInt;  // INT 21h
  code[6] = kDosInterrupt;
  code[7] = kRet;
  const std::size_t length = std::strlen(kStartupLine);
  code.insert(code.end(), kStartupLine, kStartupLine + length);
  for (uint8_t b : {uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{'$'}}) code.push_back(b);
  return code;
}

}  // namespace tildeshow::standin
