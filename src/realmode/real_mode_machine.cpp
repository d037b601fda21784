// The real-mode PC: unicorn runs the 8086 code; every interrupt and IN is
// handed to the PcMachine with the registers as the BIOS and DOS take them.

#include "realmode/real_mode_machine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tildeshow {

namespace {

constexpr uint32_t kMemoryBytes = 0x100000;
constexpr uint32_t kPageBytes = kScreenRows * kScreenColumns * 2;
constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kZero = 0x0040;
constexpr uint16_t kCursorShape = 0x0607;
constexpr uint16_t kFileNotFound = 0x0002;
constexpr uint16_t kAccessDenied = 0x0005;
constexpr uint16_t kNameLimit = 128;
// What DOS may leave in the registers after load and execute.
constexpr uint16_t kLostRegister = 0xDEAD;
constexpr uint16_t kLostSegment = 0x1234;

uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

uint16_t word(std::span<const uint8_t> bytes, std::size_t at) {
  return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}

std::string hex(uint32_t value, int digits = 4) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

}  // namespace

struct RealModeMachine::Engine {
  uc_engine* uc = nullptr;
  uc_hook interruptHook{};
  uc_hook inHook{};
  uc_hook videoHook{};
  uc_hook blockHook{};
  uc_hook vectorHook{};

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
    if (address + count > kMemoryBytes) count = address < kMemoryBytes ? kMemoryBytes - address : 0;
    if (count) uc_mem_read(uc, address, to, count);
  }
  void write(uint32_t address, const void* from, std::size_t count) {
    if (address + count > kMemoryBytes) count = address < kMemoryBytes ? kMemoryBytes - address : 0;
    if (count) uc_mem_write(uc, address, from, count);
  }
};

RealModeMachine::RealModeMachine(PcMachine& pc) : pc_(pc), engine_(std::make_unique<Engine>()) {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine_->uc) != UC_ERR_OK)
    throw RealModeFault("unicorn cannot make a 16-bit x86 CPU");
  uc_mem_map(engine_->uc, 0, kMemoryBytes, UC_PROT_ALL);
  uc_hook_add(engine_->uc, &engine_->interruptHook, UC_HOOK_INTR,
              reinterpret_cast<void*>(+[](uc_engine*, uint32_t number, void* self) {
                static_cast<RealModeMachine*>(self)->serveInterrupt(number);
              }),
              this, 1, 0);
  uc_hook_add(
      engine_->uc, &engine_->inHook, UC_HOOK_INSN,
      reinterpret_cast<void*>(+[](uc_engine*, uint32_t port, int, void* self) -> uint32_t {
        return static_cast<RealModeMachine*>(self)->servePortRead(static_cast<uint16_t>(port));
      }),
      this, 1, 0, UC_X86_INS_IN);
  // Stores into either text page mark the video memory for the next look.
  uc_hook_add(
      engine_->uc, &engine_->videoHook, UC_HOOK_MEM_WRITE,
      reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, uint64_t, int, int64_t, void* self) {
        static_cast<RealModeMachine*>(self)->videoWritten_ = true;
      }),
      this, 0xB0000, 0xBFFFF);
  // The image installs no interrupt handlers: a store into the vector
  // table is a fault.
  uc_hook_add(engine_->uc, &engine_->vectorHook, UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(
                  +[](uc_engine* uc, uc_mem_type, uint64_t address, int, int64_t, void* self) {
                    auto* machine = static_cast<RealModeMachine*>(self);
                    if (machine->pending_) return;
                    try {
                      machine->fault("the program stored into the interrupt vector table at " +
                                     hex(static_cast<uint32_t>(address), 3));
                    } catch (...) {
                      machine->pending_ = std::current_exception();
                    }
                    uc_emu_stop(uc);
                  }),
              this, 0, 0x3FF);
  // A program that never calls a service is stopped at a block boundary,
  // where the CPU state is exact (a timed stop can land inside a block).
  uc_hook_add(engine_->uc, &engine_->blockHook, UC_HOOK_BLOCK,
              reinterpret_cast<void*>(+[](uc_engine* uc, uint64_t, uint32_t, void* self) {
                auto* machine = static_cast<RealModeMachine*>(self);
                if (++machine->blocksSinceService_ > kSpinBlocks && !machine->pending_) {
                  try {
                    machine->fault("the program ran " + std::to_string(kSpinBlocks) +
                                   " blocks of code without calling a service");
                  } catch (...) {
                    machine->pending_ = std::current_exception();
                  }
                  uc_emu_stop(uc);
                }
              }),
              this, 1, 0);
}

RealModeMachine::~RealModeMachine() {
  if (engine_->uc) uc_close(engine_->uc);
}

void RealModeMachine::load(std::span<const uint8_t> file, std::string_view commandTail) {
  if (file.size() < 0x1C || file[0] != 'M' || file[1] != 'Z')
    throw RealModeFault("not an MZ executable");
  const uint16_t lastPageBytes = word(file, 0x02);
  const uint16_t pages = word(file, 0x04);
  const uint16_t relocations = word(file, 0x06);
  const uint32_t headerBytes = uint32_t{word(file, 0x08)} * 16;
  uint32_t fileBytes =
      pages == 0 ? 0 : (uint32_t{pages} - 1) * 512 + (lastPageBytes ? lastPageBytes : 512);
  fileBytes = std::min<uint32_t>(fileBytes, static_cast<uint32_t>(file.size()));
  if (headerBytes > fileBytes) throw RealModeFault("the MZ header is longer than the file");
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
  psp[0x81 + tail] = '\r';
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
}

void RealModeMachine::run() {
  Engine& e = *engine_;
  blocksSinceService_ = 0;
  while (!ended_) {
    const uint32_t begin = linear(e.get(UC_X86_REG_CS), e.get(UC_X86_REG_IP));
    const uc_err error = uc_emu_start(e.uc, begin, 0, 0, 0);
    if (pending_) {
      std::exception_ptr pending = pending_;
      pending_ = nullptr;
      videoToMachine();
      std::rethrow_exception(pending);
    }
    if (error != UC_ERR_OK) fault(std::string("the CPU stopped: ") + uc_strerror(error));
  }
  videoToMachine();
}

RealModeMachine::Registers RealModeMachine::registers() const {
  const Engine& e = *engine_;
  Registers r;
  r.ax = e.get(UC_X86_REG_AX);
  r.bx = e.get(UC_X86_REG_BX);
  r.cx = e.get(UC_X86_REG_CX);
  r.dx = e.get(UC_X86_REG_DX);
  r.si = e.get(UC_X86_REG_SI);
  r.di = e.get(UC_X86_REG_DI);
  r.bp = e.get(UC_X86_REG_BP);
  r.sp = e.get(UC_X86_REG_SP);
  r.cs = e.get(UC_X86_REG_CS);
  r.ds = e.get(UC_X86_REG_DS);
  r.es = e.get(UC_X86_REG_ES);
  r.ss = e.get(UC_X86_REG_SS);
  r.ip = e.get(UC_X86_REG_IP);
  r.flags = e.get(UC_X86_REG_FLAGS);
  return r;
}

uint8_t RealModeMachine::byte(uint16_t segment, uint16_t offset) const {
  uint8_t value = 0;
  engine_->read(linear(segment, offset), &value, 1);
  return value;
}

std::vector<uint8_t> RealModeMachine::bytes(uint16_t segment, uint16_t offset,
                                            std::size_t count) const {
  std::vector<uint8_t> out(count, 0);
  engine_->read(linear(segment, offset), out.data(), count);
  return out;
}

std::vector<uint8_t> RealModeMachine::fileInMemory() const {
  std::vector<uint8_t> out = header_;
  const std::vector<uint8_t> module = bytes(static_cast<uint16_t>(psp_ + 0x10), 0, moduleBytes_);
  out.insert(out.end(), module.begin(), module.end());
  return out;
}

[[noreturn]] void RealModeMachine::fault(const std::string& what) const {
  const Registers r = registers();
  throw RealModeFault(what + " at " + hex(r.cs) + ":" + hex(r.ip) + " (AX=" + hex(r.ax) + ")");
}

// --- Video memory, shared with the machine ---------------------------------

// The program's stores into the active page go to the machine as video
// stores, cell by cell where they differ.
void RealModeMachine::videoToMachine() {
  if (!videoWritten_) return;
  videoWritten_ = false;
  const uint16_t segment = pc_.videoSegment();
  uint8_t page[kPageBytes];
  engine_->read(linear(segment, 0), page, kPageBytes);
  for (int index = 0; index < kScreenRows * kScreenColumns; ++index) {
    const uint16_t value = static_cast<uint16_t>(page[2 * index] | page[2 * index + 1] << 8);
    if (value != pc_.cell(index / kScreenColumns, index % kScreenColumns))
      pc_.storeVideoWord(segment, static_cast<uint16_t>(2 * index), value);
  }
  videoChangeMark_ = pc_.changeCount();
}

void RealModeMachine::videoFromMachine(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, kScreenRows * kScreenColumns - 1);
  if (first <= last) {
    uint8_t page[kPageBytes];
    for (int index = first; index <= last; ++index) {
      const uint16_t value = pc_.cell(index / kScreenColumns, index % kScreenColumns);
      page[2 * index] = static_cast<uint8_t>(value);
      page[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    }
    const bool written = videoWritten_;
    engine_->write(linear(pc_.videoSegment(), static_cast<uint16_t>(2 * first)), page + 2 * first,
                   static_cast<std::size_t>(2 * (last - first + 1)));
    videoWritten_ = written;  // our own copy is not the program's store
  }
  videoChangeMark_ = pc_.changeCount();
}

// --- Services ----------------------------------------------------------------

void RealModeMachine::serveInterrupt(uint32_t number) {
  if (pending_) return;
  ++serviceCalls_;
  blocksSinceService_ = 0;
  try {
    videoToMachine();
    changedFirst_ = 0;
    changedLast_ = kScreenRows * kScreenColumns - 1;
    switch (number) {
      case 0x10:
        serveVideo();
        break;
      case 0x16:
        serveKeyboard();
        break;
      case 0x1A:
        serveClock();
        break;
      case 0x20:
        pc_.terminate();
        ended_ = true;
        break;
      case 0x21:
        serveDos();
        break;
      default:
        fault("INT " + hex(number, 2) + "h is not served");
    }
    if (pc_.changeCount() != videoChangeMark_) videoFromMachine(changedFirst_, changedLast_);
  } catch (...) {
    pending_ = std::current_exception();
  }
  if (pending_ || ended_) uc_emu_stop(engine_->uc);
}

uint32_t RealModeMachine::servePortRead(uint16_t port) {
  if (pending_) return 0xFF;
  ++serviceCalls_;
  blocksSinceService_ = 0;
  try {
    videoToMachine();
    return pc_.readPort(port);
  } catch (...) {
    pending_ = std::current_exception();
    uc_emu_stop(engine_->uc);
    return 0xFF;
  }
}

void RealModeMachine::serveVideo() {
  Engine& e = *engine_;
  const uint16_t ax = e.get(UC_X86_REG_AX);
  const uint16_t bx = e.get(UC_X86_REG_BX);
  const uint16_t cx = e.get(UC_X86_REG_CX);
  const uint16_t dx = e.get(UC_X86_REG_DX);
  const auto high = [](uint16_t r) { return static_cast<uint8_t>(r >> 8); };
  const auto low = [](uint16_t r) { return static_cast<uint8_t>(r); };
  switch (high(ax)) {
    case 0x0F:
      changedLast_ = -1;  // no cell changes
      e.set(UC_X86_REG_AX, static_cast<uint16_t>(kScreenColumns << 8 | pc_.getVideoMode()));
      e.set(UC_X86_REG_BX, static_cast<uint16_t>(bx & 0x00FF));  // page 0
      return;
    case 0x02:
      changedLast_ = -1;
      pc_.setCursorPosition(high(dx), low(dx));
      return;
    case 0x03: {
      changedLast_ = -1;
      const CursorPosition at = pc_.readCursorPosition();
      e.set(UC_X86_REG_DX, static_cast<uint16_t>(at.row << 8 | at.column));
      e.set(UC_X86_REG_CX, kCursorShape);
      return;
    }
    case 0x09: {
      // Only the cells from the cursor on change.
      const CursorPosition at = pc_.cursor();
      changedFirst_ = at.row * kScreenColumns + at.column;
      changedLast_ = changedFirst_ + cx - 1;
      pc_.writeCharAndAttribute(low(ax), low(bx), cx);
      return;
    }
    case 0x0E: {
      // A character away from the last cell and not a line feed changes
      // only the cell under the cursor.
      const CursorPosition at = pc_.cursor();
      if (low(ax) != '\n' && (at.row < kScreenRows - 1 || at.column < kScreenColumns - 1))
        changedFirst_ = changedLast_ = at.row * kScreenColumns + at.column;
      pc_.teletypeOutput(low(ax));
      return;
    }
    case 0x06:
    case 0x07: {
      const ScreenWindow window{high(cx), low(cx), high(dx), low(dx)};
      if (high(ax) == 0x06)
        pc_.scrollWindowUp(low(ax), high(bx), window);
      else
        pc_.scrollWindowDown(low(ax), high(bx), window);
      return;
    }
    default:
      fault("INT 10h function " + hex(high(ax), 2) + "h is not served");
  }
}

void RealModeMachine::serveKeyboard() {
  Engine& e = *engine_;
  changedLast_ = -1;
  switch (e.ah()) {
    case 0x00: {
      const KeyEvent key = pc_.readKey();
      e.set(UC_X86_REG_AX, static_cast<uint16_t>(key.scanCode << 8 | key.charCode));
      return;
    }
    case 0x01: {
      const std::optional<KeyEvent> key = pc_.checkKey();
      if (key) e.set(UC_X86_REG_AX, static_cast<uint16_t>(key->scanCode << 8 | key->charCode));
      e.setFlag(kZero, !key);
      return;
    }
    default:
      fault("INT 16h function " + hex(e.ah(), 2) + "h is not served");
  }
}

void RealModeMachine::serveClock() {
  Engine& e = *engine_;
  changedLast_ = -1;
  if (e.ah() != 0x00) fault("INT 1Ah function " + hex(e.ah(), 2) + "h is not served");
  const uint32_t ticks = pc_.readTickCount();
  e.set(UC_X86_REG_CX, static_cast<uint16_t>(ticks >> 16));
  e.set(UC_X86_REG_DX, static_cast<uint16_t>(ticks));
  e.set(UC_X86_REG_AX, static_cast<uint16_t>(e.get(UC_X86_REG_AX) & 0xFF00));  // no midnight
}

std::vector<uint8_t> RealModeMachine::stringAt(uint16_t segment, uint16_t offset, uint8_t end,
                                               std::size_t limit) const {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < limit; ++i) {
    const uint8_t b = byte(segment, static_cast<uint16_t>(offset + i));
    out.push_back(b);
    if (b == end) break;
  }
  return out;
}

void RealModeMachine::serveDos() {
  Engine& e = *engine_;
  const uint16_t ds = e.get(UC_X86_REG_DS);
  const uint16_t dx = e.get(UC_X86_REG_DX);
  const uint16_t bx = e.get(UC_X86_REG_BX);
  const uint16_t cx = e.get(UC_X86_REG_CX);
  switch (e.ah()) {
    case 0x09:
      pc_.displayString(stringAt(ds, dx, '$', 0x10000));
      return;
    case 0x3C:
    case 0x3D: {
      const std::vector<uint8_t> name = stringAt(ds, dx, 0, kNameLimit);
      const std::optional<uint16_t> handle =
          e.ah() == 0x3C ? pc_.createFile(name) : pc_.openFile(name, e.al());
      e.set(UC_X86_REG_AX, handle ? *handle : (e.ah() == 0x3C ? kAccessDenied : kFileNotFound));
      e.setFlag(kCarry, !handle);
      return;
    }
    case 0x40: {
      const std::vector<uint8_t> data = bytes(ds, dx, cx);
      e.set(UC_X86_REG_AX, pc_.writeHandle(bx, data));
      e.setFlag(kCarry, false);
      return;
    }
    case 0x3E:
      pc_.closeHandle(bx);
      e.setFlag(kCarry, false);
      return;
    case 0x4A:
      pc_.resizeMemoryBlock(e.get(UC_X86_REG_ES), bx);
      e.setFlag(kCarry, false);
      return;
    case 0x4B: {
      if (e.al() != 0) fault("INT 21h function 4Bh mode " + hex(e.al(), 2) + "h is not served");
      const std::vector<uint8_t> path = stringAt(ds, dx, 0, kNameLimit);
      const std::vector<uint8_t> raw = bytes(e.get(UC_X86_REG_ES), bx, 14);
      ExecParameterBlock block;
      block.environmentSegment = word(raw, 0);
      block.commandTailOffset = word(raw, 2);
      block.commandTailSegment = word(raw, 4);
      block.firstFcbOffset = word(raw, 6);
      block.firstFcbSegment = word(raw, 8);
      block.secondFcbOffset = word(raw, 10);
      block.secondFcbSegment = word(raw, 12);
      const uint8_t count = byte(block.commandTailSegment, block.commandTailOffset);
      const std::vector<uint8_t> tail =
          bytes(block.commandTailSegment, block.commandTailOffset, std::size_t{count} + 2);
      pc_.loadAndExecute(path, block, tail);
      // DOS keeps only CS:IP; the program must take its stack back itself.
      for (const int reg : {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
                            UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP})
        e.set(reg, kLostRegister);
      for (const int reg : {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) e.set(reg, kLostSegment);
      e.setFlag(kCarry, false);
      return;
    }
    case 0x4C:
      pc_.terminateWithReturnCode(e.al());
      ended_ = true;
      return;
    default:
      fault("INT 21h function " + hex(e.ah(), 2) + "h is not served");
  }
}

}  // namespace tildeshow
