// The 8086 PC: unicorn runs the 8086 code; every interrupt and IN is
// handed, through the hooks set up here, to the services with the registers
// as the BIOS and DOS take them (pc8086_services.cpp). The video memory
// is kept the same as the PcMachine's around every call. Every instruction
// is counted on the 8088's clock, and the status port and the snow check
// follow the beam at that count. The loader is in pc8086_loader.cpp.

#include "machine/pc8086.h"

#include <algorithm>

#include "machine/cga_beam.h"
#include "machine/pc8086_engine.h"

namespace tildeshow {

namespace {

using pc8086::hex;
using pc8086::kMemoryBytes;
using pc8086::linear;

constexpr uint32_t kPageBytes = kScreenRows * kScreenColumns * 2;

}  // namespace

Pc8086::Pc8086(PcMachine& pc) : pc_(pc), engine_(std::make_unique<Engine>()) {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine_->uc) != UC_ERR_OK)
    throw Pc8086Fault("unicorn cannot make a 16-bit x86 CPU");
  uc_mem_map(engine_->uc, 0, kMemoryBytes, UC_PROT_ALL);
  uc_hook_add(engine_->uc, &engine_->interruptHook, UC_HOOK_INTR,
              reinterpret_cast<void*>(+[](uc_engine*, uint32_t number, void* self) {
                static_cast<Pc8086*>(self)->serveInterrupt(number);
              }),
              this, 1, 0);
  uc_hook_add(engine_->uc, &engine_->inHook, UC_HOOK_INSN,
              reinterpret_cast<void*>(+[](uc_engine*, uint32_t port, int, void* self) -> uint32_t {
                return static_cast<Pc8086*>(self)->servePortRead(static_cast<uint16_t>(port));
              }),
              this, 1, 0, UC_X86_INS_IN);
  // Every instruction on the clock, before it runs.
  uc_hook_add(
      engine_->uc, &engine_->codeHook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine*, uint64_t address, uint32_t bytes, void* self) {
        static_cast<Pc8086*>(self)->countInstruction(static_cast<uint32_t>(address), bytes);
      }),
      this, 1, 0);
  // Stores into either text page mark the video memory for the next look.
  uc_hook_add(engine_->uc, &engine_->videoHook, UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(
                  +[](uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
                    static_cast<Pc8086*>(self)->videoStored(static_cast<uint32_t>(address));
                  }),
              this, 0xB0000, 0xBFFFF);
  // The image installs no interrupt handlers: a store into the vector
  // table is a fault.
  uc_hook_add(engine_->uc, &engine_->vectorHook, UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(
                  +[](uc_engine* uc, uc_mem_type, uint64_t address, int, int64_t, void* self) {
                    auto* machine = static_cast<Pc8086*>(self);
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
                auto* machine = static_cast<Pc8086*>(self);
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

Pc8086::~Pc8086() {
  if (engine_->uc) uc_close(engine_->uc);
}

void Pc8086::run() {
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

Pc8086::Registers Pc8086::registers() const {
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

uint8_t Pc8086::byte(uint16_t segment, uint16_t offset) const {
  uint8_t value = 0;
  engine_->read(linear(segment, offset), &value, 1);
  return value;
}

std::vector<uint8_t> Pc8086::bytes(uint16_t segment, uint16_t offset, std::size_t count) const {
  std::vector<uint8_t> out(count, 0);
  engine_->read(linear(segment, offset), out.data(), count);
  return out;
}

[[noreturn]] void Pc8086::fault(const std::string& what) const {
  const Registers r = registers();
  throw Pc8086Fault(what + " at " + hex(r.cs) + ":" + hex(r.ip) + " (AX=" + hex(r.ax) + ")");
}

// --- Video memory, shared with the machine ---------------------------------

// The program's stores into the page shown go to the machine as video
// stores, cell by cell where they differ. The rest of video memory is not
// looked at: a store there is out of sight, and the viewer makes none.
void Pc8086::videoToMachine() {
  if (!videoWritten_) return;
  videoWritten_ = false;
  const uint16_t segment = pc_.videoSegment();
  const uint16_t start = pc_.activePageOffset();
  const int columns = pc_.columns();
  const int cells = kScreenRows * columns;
  uint8_t page[kPageBytes];
  engine_->read(linear(segment, start), page, static_cast<std::size_t>(2 * cells));
  for (int index = 0; index < cells; ++index) {
    const uint16_t value = static_cast<uint16_t>(page[2 * index] | page[2 * index + 1] << 8);
    if (value != pc_.cell(index / columns, index % columns))
      pc_.storeVideoWord(segment, static_cast<uint16_t>(start + 2 * index), value);
  }
  videoChangeMark_ = pc_.changeCount();
}

void Pc8086::videoFromMachine(int first, int last) {
  const int columns = pc_.columns();
  first = std::max(first, 0);
  last = std::min(last, kScreenRows * columns - 1);
  if (first <= last) {
    uint8_t page[kPageBytes];
    for (int index = first; index <= last; ++index) {
      const uint16_t value = pc_.cell(index / columns, index % columns);
      page[2 * index] = static_cast<uint8_t>(value);
      page[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    }
    const bool written = videoWritten_;
    engine_->write(
        linear(pc_.videoSegment(), static_cast<uint16_t>(pc_.activePageOffset() + 2 * first)),
        page + 2 * first, static_cast<std::size_t>(2 * (last - first + 1)));
    videoWritten_ = written;  // our own copy is not the program's store
  }
  videoChangeMark_ = pc_.changeCount();
}

// --- The clock and the beam -------------------------------------------------

void Pc8086::countInstruction(uint32_t address, uint32_t bytes) {
  constexpr std::size_t kKnownTimings = 8192;
  if (timings_.empty()) timings_.resize(kKnownTimings);
  KnownTiming& known = timings_[address % kKnownTimings];
  if (known.address != address) {
    uint8_t code[6] = {};
    engine_->read(address, code, sizeof code);
    known = {address, i8088::timingOf(code)};
  }
  const uint16_t cx = i8088::needsCx(known.timing) ? engine_->get(UC_X86_REG_CX) : 0;
  clock_.instruction(address, known.timing, static_cast<uint8_t>(bytes), cx);
}

bool Pc8086::colourText() const {
  return pc_.videoMode() != kModeText80Mono;
}

void Pc8086::videoStored(uint32_t address) {
  videoWritten_ = true;
  const uint32_t colourBase = uint32_t{kColourVideoSegment} << 4;
  // Where the status register tells nothing, no program can keep from snow.
  if (!colourText() || pc_.settings().statusNeverChanges || address < colourBase ||
      !cga::drawing(clock_.now()))
    return;
  if (snowStores_++ == 0) {
    const cga::BeamPosition beam = cga::beamAt(clock_.now());
    const uint32_t cell = (address - colourBase) / 2;
    firstSnow_ = "row " + std::to_string(cell / kScreenColumns) + " column " +
                 std::to_string(cell % kScreenColumns) + ", stored at clock " +
                 std::to_string(clock_.now()) + " on scan line " + std::to_string(beam.line) +
                 " dot " + std::to_string(beam.dot);
  }
}

// --- Services ----------------------------------------------------------------

void Pc8086::serveInterrupt(uint32_t number) {
  if (pending_) return;
  ++serviceCalls_;
  blocksSinceService_ = 0;
  const uint64_t start = clock_.now();
  const uint16_t service = static_cast<uint16_t>(number << 8 | engine_->ah());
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
  serviceClocks_[service] += clock_.now() - start;
  if (pending_ || ended_) uc_emu_stop(engine_->uc);
}

uint32_t Pc8086::servePortRead(uint16_t port) {
  if (pending_) return 0xFF;
  ++serviceCalls_;
  blocksSinceService_ = 0;
  // The colour adapter's status is the beam's, answered here: the machine
  // (its cells, its watchdog) need not hear of it.
  if (colourText() && port == kColourStatusPort && !pc_.settings().statusNeverChanges)
    return cga::statusAt(clock_.now());
  try {
    videoToMachine();
    return pc_.readPort(port);
  } catch (...) {
    pending_ = std::current_exception();
    uc_emu_stop(engine_->uc);
    return 0xFF;
  }
}

}  // namespace tildeshow
