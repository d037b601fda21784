// The BIOS and DOS services the 8086 machine serves (INT 10h, 16h,
// 1Ah, 21h), each a PcMachine call with the registers as the BIOS and DOS
// take and give them.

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
  switch (high(ax)) {
    case 0x0F: {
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
      changedLast_ = -1;
      pc_.setCursorPosition(high(dx), low(dx));
      return;
    case 0x03: {
      onPageZero();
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

void Pc8086::serveKeyboard() {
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

void Pc8086::serveClock() {
  Engine& e = *engine_;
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
  switch (e.ah()) {
    case 0x09:
      pc_.displayString(stringAt(ds, dx, bytes::kDollar, 0x10000));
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
