// The BIOS and DOS services the 8086 machine serves (INT 10h, 16h,
// 1Ah, 21h), each a PcMachine call with the registers as the BIOS and DOS
// take and give them, and the 8088 clocks each would take.

#include <algorithm>

#include "machine/cga_beam.h"
#include "machine/pc8086.h"
#include "machine/pc8086_engine.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace {

using pc8086::hex;
using pc8086::word;

constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kZero = 0x0040;
constexpr uint16_t kCursorShape = 0x0607;
constexpr uint16_t kFileNotFound = 0x0002;
constexpr uint16_t kAccessDenied = 0x0005;
constexpr uint16_t kNameLimit = 128;
// What a call costs beyond its INT instruction (which the clock counts as
// code), IRET included, in 8088 clocks. These are estimates from the shape
// of the PC BIOS's code, not measurements: each service's way in and out
// (registers saved and restored at 15 and 12 clocks each, the function
// looked up and jumped to), then its work. In the colour modes the BIOS
// waits on the status port as the direct write does, for a horizontal
// retrace before each cell it writes and for vertical sync before it
// scrolls (turning the display off meanwhile), so those calls also take the
// time the beam makes them wait. The time a key read waits for a key is the
// reader's and is not counted; nor is a disk's or a child program's.
constexpr unsigned kIntInstruction = 71;  // the 8086's 51, five words moved
constexpr unsigned kVideoCall = 330;      // INT 10h: STI, CLD, 8 registers, dispatch, IRET
constexpr unsigned kSetCursor = 220;      // 02h: stored, the CRT offset multiplied out, 4 OUTs
constexpr unsigned kReadCursor = 50;      // 03h
constexpr unsigned kGetMode = 40;         // 0Fh
constexpr unsigned kWriteSetUp = 160;     // 09h: the cell's address multiplied out, ES and count
constexpr unsigned kWritePerCell = 45;    // the retrace wait's last reads, STOSW, STI, LOOP
constexpr unsigned kTeletypeWork = 150;   // 0Eh: the character's tests, the cursor advanced
constexpr unsigned kScrollSetUp = 200;    // 06h, 07h: the window's corners, counts, address
constexpr unsigned kDisplaySwitch = 20;   // the mode register written, off or on again
constexpr unsigned kScrollRow = 49;       // a row's set-up and REP's 9
constexpr unsigned kMovePerWord = 25;     // REP MOVSW: 17, two words moved
constexpr unsigned kBlankPerWord = 14;    // REP STOSW: 10, one word moved
constexpr unsigned kKeyboardCall = 200;   // INT 16h in and out, the buffer's pointers
constexpr unsigned kClockCall = 150;      // INT 1Ah
constexpr unsigned kDosCall = 600;        // INT 21h: registers saved, its own stack, dispatch
constexpr unsigned kDosCharacter = 300;   // 09h: a character through the console driver

// What DOS may leave in the registers after load and execute.
constexpr uint16_t kLostRegister = 0xDEAD;
constexpr uint16_t kLostSegment = 0x1234;

}  // namespace

void Pc8086::serveVideo() {
  Engine& e = *engine_;
  const uint16_t ax = e.get(UC_X86_REG_AX);
  const uint16_t bx = e.get(UC_X86_REG_BX);
  const uint16_t cx = e.get(UC_X86_REG_CX);
  const uint16_t dx = e.get(UC_X86_REG_DX);
  const auto high = [](uint16_t r) { return static_cast<uint8_t>(r >> 8); };
  const auto low = [](uint16_t r) { return static_cast<uint8_t>(r); };
  // The viewer draws on page 0 only: the BIOS's other pages are not served.
  const auto onPageZero = [&] {
    if (high(bx) != 0)
      fault("INT 10h function " + hex(high(ax), 2) + "h on page " + hex(high(bx), 2) +
            "h is not served");
  };
  spend(kVideoCall);
  switch (high(ax)) {
    case 0x0F: {
      spend(kGetMode);
      changedLast_ = -1;  // no cell changes
      const VideoModeInfo video = pc_.getVideoMode();
      e.set(UC_X86_REG_AX, static_cast<uint16_t>(video.columns << 8 | video.mode));
      e.set(UC_X86_REG_BX, static_cast<uint16_t>(video.activePage << 8 | low(bx)));
      return;
    }
    case 0x05:
      pc_.selectActivePage(low(ax));
      return;
    case 0x02:
      onPageZero();
      spend(kSetCursor);
      changedLast_ = -1;
      pc_.setCursorPosition(high(dx), low(dx));
      return;
    case 0x03: {
      onPageZero();
      spend(kReadCursor);
      changedLast_ = -1;
      const CursorPosition at = pc_.readCursorPosition();
      e.set(UC_X86_REG_DX, static_cast<uint16_t>(at.row << 8 | at.column));
      e.set(UC_X86_REG_CX, kCursorShape);
      return;
    }
    case 0x09: {
      onPageZero();
      // Only the cells from the cursor on change, and only on page 0.
      const CursorPosition at = pc_.cursor();
      changedFirst_ = at.row * pc_.columns() + at.column;
      changedLast_ = pc_.activePage() == 0 ? changedFirst_ + cx - 1 : -1;
      spendWritingCells(cx);
      pc_.writeCharAndAttribute(low(ax), low(bx), cx);
      return;
    }
    case 0x0E: {
      // A character away from the last cell and not a line feed changes
      // only the cell under the cursor.
      const CursorPosition at = pc_.cursor();
      if (low(ax) != bytes::kLineFeed &&
          (at.row < kScreenRows - 1 || at.column < pc_.columns() - 1))
        changedFirst_ = changedLast_ = at.row * pc_.columns() + at.column;
      spendTeletype();
      pc_.teletypeOutput(low(ax));
      return;
    }
    case 0x06:
    case 0x07: {
      const ScreenWindow window{high(cx), low(cx), high(dx), low(dx)};
      spendScrolling(low(ax), window);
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

void Pc8086::spendWritingCells(uint16_t count) {
  spend(kWriteSetUp);
  for (uint16_t i = 0; i < count; ++i) {
    if (colourText()) spend(cga::nextRetraceStart(clock_.now()) - clock_.now());
    spend(kWritePerCell);
  }
}

// The BIOS's teletype reads the cursor, writes the character and sets the
// cursor again, each through INT 10h.
void Pc8086::spendTeletype() {
  spend(kTeletypeWork + 3 * (kIntInstruction + kVideoCall) + kReadCursor + kSetCursor);
  spendWritingCells(1);
}

void Pc8086::spendScrolling(uint8_t lines, const ScreenWindow& window) {
  spend(kScrollSetUp);
  if (colourText()) spend(cga::nextVerticalSync(clock_.now()) - clock_.now() + kDisplaySwitch);
  const int rows = std::max(0, std::min<int>(window.bottom, kScreenRows - 1) - window.top + 1);
  const int width = std::max(0, std::min<int>(window.right, kScreenColumns - 1) - window.left + 1);
  const int moved = lines == 0 || lines >= rows ? 0 : rows - lines;
  spend(static_cast<uint64_t>(moved) * (kScrollRow + kMovePerWord * width) +
        static_cast<uint64_t>(rows - moved) * (kScrollRow + kBlankPerWord * width));
  if (colourText()) spend(kDisplaySwitch);
}

void Pc8086::serveKeyboard() {
  Engine& e = *engine_;
  spend(kKeyboardCall);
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

void Pc8086::serveClock() {
  Engine& e = *engine_;
  spend(kClockCall);
  changedLast_ = -1;
  if (e.ah() != 0x00) fault("INT 1Ah function " + hex(e.ah(), 2) + "h is not served");
  const uint32_t ticks = pc_.readTickCount();
  e.set(UC_X86_REG_CX, static_cast<uint16_t>(ticks >> 16));
  e.set(UC_X86_REG_DX, static_cast<uint16_t>(ticks));
  e.set(UC_X86_REG_AX, static_cast<uint16_t>(e.get(UC_X86_REG_AX) & 0xFF00));  // no midnight
}

std::vector<uint8_t> Pc8086::stringAt(uint16_t segment, uint16_t offset, uint8_t end,
                                      std::size_t limit) const {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < limit; ++i) {
    const uint8_t b = byte(segment, static_cast<uint16_t>(offset + i));
    out.push_back(b);
    if (b == end) break;
  }
  return out;
}

void Pc8086::serveDos() {
  Engine& e = *engine_;
  const uint16_t ds = e.get(UC_X86_REG_DS);
  const uint16_t dx = e.get(UC_X86_REG_DX);
  const uint16_t bx = e.get(UC_X86_REG_BX);
  const uint16_t cx = e.get(UC_X86_REG_CX);
  spend(kDosCall);
  switch (e.ah()) {
    case 0x09: {
      const std::vector<uint8_t> text = stringAt(ds, dx, bytes::kDollar, 0x10000);
      for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        spend(kDosCharacter + kIntInstruction + kVideoCall);
        spendTeletype();
      }
      pc_.displayString(text);
      return;
    }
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
