#pragma once
// The inside of the 8086 machine, shared by its three files (the engine
// and its hooks, the loader, the services) and by nothing else: unicorn's
// CPU with register and memory access, and the helpers the three use.

#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "machine/pc8086.h"

namespace tildeshow::pc8086 {

inline constexpr uint32_t kMemoryBytes = 0x100000;

inline uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The little-endian word at `at`, 0 past the end.
inline uint16_t word(std::span<const uint8_t> bytes, std::size_t at) {
  return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}

inline std::string hex(uint32_t value, int digits = 4) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

}  // namespace tildeshow::pc8086

namespace tildeshow {

struct Pc8086::Engine {
  uc_engine* uc = nullptr;
  uc_hook interruptHook{};
  uc_hook inHook{};
  uc_hook videoHook{};
  uc_hook blockHook{};
  uc_hook vectorHook{};
  uc_hook codeHook{};

  uint16_t get(int reg) const {
    uint64_t value = 0;
    uc_reg_read(uc, reg, &value);
    return static_cast<uint16_t>(value);
  }
  void set(int reg, uint16_t value) {
    uint64_t wide = value;
    uc_reg_write(uc, reg, &wide);
  }
  uint8_t ah() const { return static_cast<uint8_t>(get(UC_X86_REG_AX) >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(get(UC_X86_REG_AX)); }
  void setFlag(uint16_t flag, bool on) {
    const uint16_t flags = get(UC_X86_REG_FLAGS);
    set(UC_X86_REG_FLAGS,
        on ? static_cast<uint16_t>(flags | flag) : static_cast<uint16_t>(flags & ~flag));
  }
  void read(uint32_t address, void* to, std::size_t count) const {
    if (address + count > pc8086::kMemoryBytes)
      count = address < pc8086::kMemoryBytes ? pc8086::kMemoryBytes - address : 0;
    if (count) uc_mem_read(uc, address, to, count);
  }
  void write(uint32_t address, const void* from, std::size_t count) {
    if (address + count > pc8086::kMemoryBytes)
      count = address < pc8086::kMemoryBytes ? pc8086::kMemoryBytes - address : 0;
    if (count) uc_mem_write(uc, address, from, count);
  }
};

}  // namespace tildeshow
