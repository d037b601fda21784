// The emulated PC's video: the two text pages, the cursor, the BIOS video
// services, direct stores into video memory and the adapter's status port.

#include <algorithm>

#include "platform/pc_machine.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace {

constexpr int kPageCells = kScreenRows * kScreenColumns;
constexpr uint32_t kPageBytes = kPageCells * 2;
constexpr int kLastRow = kScreenRows - 1;
constexpr int kLastColumn = kScreenColumns - 1;
constexpr uint8_t kPowerOnAttribute = 0x07;  // light grey on black
// The bits a status read sets during a retrace: both, as in a vertical one.
constexpr uint8_t kRetraceBits = kStatusRetraceBit | kStatusVerticalRetraceBit;
constexpr uint8_t kNoDevice = 0xFF;

uint16_t makeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | character);
}

}  // namespace

void PcMachine::clearPages() {
  colourPage_.fill(makeCell(bytes::kSpace, kPowerOnAttribute));
  monoPage_.fill(makeCell(bytes::kSpace, kPowerOnAttribute));
}

std::array<uint16_t, kScreenRows * kScreenColumns>& PcMachine::activePage() {
  return settings_.videoMode == kModeText80Mono ? monoPage_ : colourPage_;
}

const std::array<uint16_t, kScreenRows * kScreenColumns>& PcMachine::activePage() const {
  return settings_.videoMode == kModeText80Mono ? monoPage_ : colourPage_;
}

void PcMachine::putCell(int row, int column, uint8_t character, uint8_t attribute) {
  const int index = row * kScreenColumns + column;
  if (index < 0 || index >= kPageCells) return;
  activePage()[static_cast<std::size_t>(index)] = makeCell(character, attribute);
  ++changeCount_;
}

void PcMachine::moveCursor(int row, int column) {
  cursor_ = {static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
  ++changeCount_;
}

// BIOS video.

uint8_t PcMachine::getVideoMode() {
  serviceCalled();
  return settings_.videoMode;
}

void PcMachine::setCursorPosition(uint8_t row, uint8_t column) {
  serviceCalled();
  moveCursor(row, column);
}

CursorPosition PcMachine::readCursorPosition() {
  serviceCalled();
  return cursor_;
}

void PcMachine::writeCharAndAttribute(uint8_t character, uint8_t attribute, uint16_t count) {
  serviceCalled();
  // The cells follow one another through the page, past the end of a row
  // onto the next; nothing is written beyond the page.
  const int first = cursor_.row * kScreenColumns + cursor_.column;
  const int last = std::min(first + static_cast<int>(count), kPageCells);
  for (int index = first; index < last; ++index)
    putCell(index / kScreenColumns, index % kScreenColumns, character, attribute);
}

void PcMachine::teletypeOutput(uint8_t character) {
  serviceCalled();
  teletype(character);
}

void PcMachine::teletype(uint8_t character) {
  int row = cursor_.row;
  int column = cursor_.column;
  switch (character) {
    case bytes::kBell:
      ++beeps_;
      return;
    case bytes::kBackspace:
      if (column > 0) moveCursor(row, column - 1);
      return;
    case bytes::kCarriageReturn:
      moveCursor(row, 0);
      return;
    case bytes::kLineFeed:
      advanceLine();
      return;
    default:
      break;
  }
  putCell(row, column, character, attribute(row, column));
  if (column < kLastColumn) {
    moveCursor(row, column + 1);
  } else {
    moveCursor(row, 0);
    advanceLine();
  }
}

void PcMachine::advanceLine() {
  if (cursor_.row < kLastRow) {
    moveCursor(cursor_.row + 1, cursor_.column);
    return;
  }
  // At the bottom the whole screen moves up; the new row takes the attribute
  // of the cell the cursor stands on, as the IBM BIOS does.
  const uint8_t fill = attribute(cursor_.row, cursor_.column);
  scroll(1, fill, {0, 0, kLastRow, kLastColumn}, true);
}

void PcMachine::scroll(uint8_t lines, uint8_t fillAttribute, ScreenWindow window, bool up) {
  const int top = window.top;
  const int left = window.left;
  const int bottom = std::min<int>(window.bottom, kLastRow);
  const int right = std::min<int>(window.right, kLastColumn);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int moved = (lines == 0 || lines >= height) ? 0 : height - lines;
  if (moved > 0) {
    // The log is short: a front end takes it at every frame.
    constexpr std::size_t kScrollLogLength = 64;
    if (scrollLog_.size() < kScrollLogLength) {
      scrollLog_.push_back({{static_cast<uint8_t>(top), static_cast<uint8_t>(left),
                             static_cast<uint8_t>(bottom), static_cast<uint8_t>(right)},
                            lines,
                            up});
    } else {
      scrollLogOverflowed_ = true;
    }
  }
  auto& page = activePage();
  auto copyRow = [&](int from, int to) {
    for (int column = left; column <= right; ++column) {
      const uint16_t moving = page[static_cast<std::size_t>(from * kScreenColumns + column)];
      putCell(to, column, static_cast<uint8_t>(moving), static_cast<uint8_t>(moving >> 8));
    }
  };
  auto blankRow = [&](int row) {
    for (int column = left; column <= right; ++column)
      putCell(row, column, bytes::kSpace, fillAttribute);
  };
  if (up) {
    for (int i = 0; i < moved; ++i) copyRow(top + lines + i, top + i);
    for (int row = top + moved; row <= bottom; ++row) blankRow(row);
  } else {
    for (int i = 0; i < moved; ++i) copyRow(bottom - lines - i, bottom - i);
    for (int row = top; row <= bottom - moved; ++row) blankRow(row);
  }
}

std::vector<WindowScroll> PcMachine::takeWindowScrolls() {
  std::vector<WindowScroll> log;
  if (!scrollLogOverflowed_) log.swap(scrollLog_);
  scrollLog_.clear();
  scrollLogOverflowed_ = false;
  return log;
}

void PcMachine::scrollWindowUp(uint8_t lines, uint8_t fillAttribute, ScreenWindow window) {
  serviceCalled();
  scroll(lines, fillAttribute, window, true);
}

void PcMachine::scrollWindowDown(uint8_t lines, uint8_t fillAttribute, ScreenWindow window) {
  serviceCalled();
  scroll(lines, fillAttribute, window, false);
}

void PcMachine::storeVideoWord(uint16_t segment, uint16_t offset, uint16_t value) {
  serviceCalled();
  // Addresses are linear, as on the PC: any segment:offset that lands in the
  // active page shows, and nothing else does.
  const uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
  const uint32_t base = static_cast<uint32_t>(videoSegment()) << 4;
  if (address < base || address + 1 >= base + kPageBytes || (address - base) % 2 != 0) {
    ++strayVideoStores_;
    return;
  }
  const int index = static_cast<int>((address - base) / 2);
  putCell(index / kScreenColumns, index % kScreenColumns, static_cast<uint8_t>(value),
          static_cast<uint8_t>(value >> 8));
}

uint8_t PcMachine::readPort(uint16_t port) {
  serviceCalled();
  if (port != statusPort()) return kNoDevice;
  // Every read toggles between drawing and retrace, so a retrace wait ends
  // after a read or two.
  statusBit_ = !statusBit_;
  return statusBit_ ? kRetraceBits : 0;
}

uint16_t PcMachine::videoSegment() const {
  return settings_.videoMode == kModeText80Mono ? kMonoVideoSegment : kColourVideoSegment;
}

uint16_t PcMachine::statusPort() const {
  return settings_.videoMode == kModeText80Mono ? kMonoStatusPort : kColourStatusPort;
}

uint16_t PcMachine::cell(int row, int column) const {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return 0;
  return activePage()[static_cast<std::size_t>(row * kScreenColumns + column)];
}

}  // namespace tildeshow
