// The OutputLayer and the drawing of the title bar and the status line.
#include "viewer/output/output.h"

#include <array>
#include <cstddef>

namespace tildeshow {

namespace {

using layout::kBarAttribute;
using layout::kColFieldDigits;
using layout::kColFieldLast;
using layout::kDisplayWaitReads;
using layout::kFirstTextRow;
using layout::kLastTextRow;
using layout::kRetraceWaitReads;
using layout::kRowFieldDigits;
using layout::kRowFieldLast;
using layout::kStatusRow;
using layout::kTitleRow;

constexpr ScreenWindow kTextWindow{kFirstTextRow, 0, kLastTextRow, kScreenColumns - 1};

bool directMode(const Viewer& v) {
  return v.state.directVideo == layout::kSwitchOn;
}

// Reads the status port until its retrace bit reads `retrace`, at most
// `reads` times.
void awaitRetraceBit(Viewer& v, bool retrace, uint16_t reads) {
  for (uint16_t read = 0; read < reads; ++read)
    if (((v.pc.readPort(v.state.statusPort) & kStatusRetraceBit) != 0) == retrace) return;
}

// Fills a decimal field from its last position leftwards; the digits that do
// not fit are simply not shown.
template <std::size_t N>
void putDigits(std::array<uint8_t, N>& buffer, int lastPosition, int digits, uint16_t value) {
  for (int i = 0; i < digits; ++i) {
    buffer[static_cast<std::size_t>(lastPosition - i)] = static_cast<uint8_t>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  }
}

}  // namespace

void setPosition(Viewer& v, uint8_t row, uint8_t column) {
  if (directMode(v))
    v.state.videoOffset = static_cast<uint16_t>((row * kScreenColumns + column) * 2);
  else
    v.pc.setCursorPosition(row, column);
}

void writeCell(Viewer& v, uint8_t character, uint8_t attribute) {
  if (!directMode(v)) {
    v.pc.writeCharAndAttribute(character, attribute, 1);
    return;
  }
  const uint16_t value = static_cast<uint16_t>(attribute << 8 | character);
  // Wait for the display to be drawing, then for the start of a retrace, so
  // that the store falls inside the retrace and leaves no snow.
  awaitRetraceBit(v, false, kDisplayWaitReads);
  v.pc.disableInterrupts();
  awaitRetraceBit(v, true, kRetraceWaitReads);
  v.pc.storeVideoWord(v.state.videoSegment, v.state.videoOffset, value);
  v.pc.enableInterrupts();
}

void clearWindowAndTitle(Viewer& v) {
  v.pc.scrollWindowDown(0, v.state.textAttribute, kTextWindow);
  drawTitleBar(v);
}

void scrollWindowUp(Viewer& v) {
  v.pc.scrollWindowUp(1, v.state.textAttribute, kTextWindow);
}

void scrollWindowDown(Viewer& v) {
  v.pc.scrollWindowDown(1, v.state.textAttribute, kTextWindow);
}

void drawTitleBar(Viewer& v) {
  for (int column = 0; column < kScreenColumns; ++column) {
    setPosition(v, kTitleRow, static_cast<uint8_t>(column));
    writeCell(v, v.state.titleBuffer[static_cast<std::size_t>(column)], kBarAttribute);
  }
}

void drawStatusLine(Viewer& v) {
  // Straight through the BIOS, so that the cursor rests off the status line
  // even when the cells below go into video memory.
  v.pc.setCursorPosition(kLastTextRow, 0);
  for (int column = 0; column < kScreenColumns; ++column) {
    setPosition(v, kStatusRow, static_cast<uint8_t>(column));
    writeCell(v, v.state.statusBuffer[static_cast<std::size_t>(column)], kBarAttribute);
  }
}

void updateStatusLine(Viewer& v) {
  putDigits(v.state.statusBuffer, kRowFieldLast, kRowFieldDigits,
            static_cast<uint16_t>(static_cast<uint16_t>(v.state.topLine) + 1));
  putDigits(v.state.statusBuffer, kColFieldLast, kColFieldDigits,
            static_cast<uint16_t>(static_cast<uint16_t>(v.state.columnOffset) + 1));
  drawStatusLine(v);
}

}  // namespace tildeshow
