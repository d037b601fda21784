// Loading an MZ file into the 8086 machine as DOS does, and reading it
// back from memory.

#include <algorithm>
#include <cstring>

#include "machine/pc8086.h"
#include "machine/pc8086_engine.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace {

using pc8086::linear;
using pc8086::word;

}  // namespace

void Pc8086::load(std::span<const uint8_t> file, std::string_view commandTail) {
  if (file.size() < 0x1C || file[0] != 'M' || file[1] != 'Z')
    throw Pc8086Fault("not an MZ executable");
  const uint16_t lastPageBytes = word(file, 0x02);
  const uint16_t pages = word(file, 0x04);
  const uint16_t relocations = word(file, 0x06);
  const uint32_t headerBytes = uint32_t{word(file, 0x08)} * 16;
  uint32_t fileBytes =
      pages == 0 ? 0 : (uint32_t{pages} - 1) * 512 + (lastPageBytes ? lastPageBytes : 512);
  fileBytes = std::min<uint32_t>(fileBytes, static_cast<uint32_t>(file.size()));
  if (headerBytes > fileBytes) throw Pc8086Fault("the MZ header is longer than the file");
  header_.assign(file.begin(), file.begin() + headerBytes);
  moduleBytes_ = fileBytes - headerBytes;

  psp_ = pc_.programSegment();
  const uint16_t loadSegment = static_cast<uint16_t>(psp_ + 0x10);
  Engine& e = *engine_;
  e.write(linear(loadSegment, 0), file.data() + headerBytes, moduleBytes_);
  const uint16_t table = word(file, 0x18);
  for (uint16_t i = 0; i < relocations; ++i) {
    const uint16_t offset = word(file, table + 4u * i);
    const uint16_t segment = static_cast<uint16_t>(word(file, table + 4u * i + 2) + loadSegment);
    uint8_t at[2];
    e.read(linear(segment, offset), at, 2);
    const uint16_t fixed = static_cast<uint16_t>((at[0] | at[1] << 8) + loadSegment);
    at[0] = static_cast<uint8_t>(fixed);
    at[1] = static_cast<uint8_t>(fixed >> 8);
    e.write(linear(segment, offset), at, 2);
  }

  // The program segment prefix.
  uint8_t psp[0x100] = {};
  psp[0x00] = 0xCD;  // INT 20h
  psp[0x01] = 0x20;
  psp[0x02] = static_cast<uint8_t>(kMemoryTopSegment);
  psp[0x03] = static_cast<uint8_t>(kMemoryTopSegment >> 8);
  psp[0x2C] = static_cast<uint8_t>(kEnvironmentSegment);
  psp[0x2D] = static_cast<uint8_t>(kEnvironmentSegment >> 8);
  for (const int fcb : {0x5C, 0x6C}) std::memset(psp + fcb + 1, ' ', 11);  // drive 0, blank name
  const std::size_t tail = std::min<std::size_t>(commandTail.size(), 126);
  psp[0x80] = static_cast<uint8_t>(tail);
  std::memcpy(psp + 0x81, commandTail.data(), tail);
  psp[0x81 + tail] = bytes::kCarriageReturn;
  e.write(linear(psp_, 0), psp, sizeof psp);
  const std::span<const uint8_t> environment = pc_.environmentBlock();
  e.write(linear(kEnvironmentSegment, 0), environment.data(), environment.size());

  e.set(UC_X86_REG_SS, static_cast<uint16_t>(word(file, 0x0E) + loadSegment));
  e.set(UC_X86_REG_SP, word(file, 0x10));
  e.set(UC_X86_REG_CS, static_cast<uint16_t>(word(file, 0x16) + loadSegment));
  e.set(UC_X86_REG_IP, word(file, 0x14));
  e.set(UC_X86_REG_DS, psp_);
  e.set(UC_X86_REG_ES, psp_);
  for (const int reg : {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                        UC_X86_REG_DI, UC_X86_REG_BP})
    e.set(reg, 0);
  e.set(UC_X86_REG_FLAGS, 0x0202);  // interrupts enabled, direction up

  videoFromMachine();
  ended_ = false;
  clock_.reset();
  timings_.clear();
  snowStores_ = 0;
  serviceClocks_.clear();
  firstSnow_.clear();
}

std::vector<uint8_t> Pc8086::fileInMemory() const {
  std::vector<uint8_t> out = header_;
  const std::vector<uint8_t> module = bytes(static_cast<uint16_t>(psp_ + 0x10), 0, moduleBytes_);
  out.insert(out.end(), module.begin(), module.end());
  return out;
}

}  // namespace tildeshow
