// The emulated PC's video: the display pages of the two adapters with a
// cursor each, the BIOS video services, direct stores into video memory and
// the adapter's status port. The cells of a page are kScreenRows rows of the
// mode's columns.

#include <algorithm>
#include <utility>

#include "platform/pc_machine.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace {

constexpr int kLastRow = kScreenRows - 1;
constexpr uint8_t kPowerOnAttribute = 0x07;  // light grey on black
// The bytes a page takes in video memory: the BIOS rounds 80x25 and 40x25
// up to 4 KB and 2 KB.
constexpr uint16_t kPageStride80 = 0x1000;
constexpr uint16_t kPageStride40 = 0x0800;
// The bits a status read sets during a retrace: both, as in a vertical one.
constexpr uint8_t kRetraceBits = kStatusRetraceBit | kStatusVerticalRetraceBit;
constexpr uint8_t kNoDevice = 0xFF;

uint16_t makeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | character);
}

}  // namespace

void PcMachine::clearPages() {
  blankedPages_ = 0;
  cursors_.fill({});
}

// The colour adapter holds eight pages, the monochrome one a single page.
int PcMachine::pageCount() const {
  return settings_.videoMode == kModeText80Mono ? 1 : kColourPages;
}

// A page is made blank when it is first used: a viewer uses page 0 alone,
// and the rest of video memory is never touched.
PcMachine::Page& PcMachine::page(uint8_t number) const {
  const bool mono = settings_.videoMode == kModeText80Mono;
  Page& p = mono ? monoPage_ : colourPages_[number];
  const uint16_t bit = static_cast<uint16_t>(1u << (mono ? kColourPages : number));
  if ((blankedPages_ & bit) == 0) {
    p.fill(makeCell(bytes::kSpace, kPowerOnAttribute));
    blankedPages_ |= bit;
  }
  return p;
}

// The BIOS's columns: 40 in the 40-column text modes and the 320-dot
// graphics modes (4, 5, 0Dh, 13h), 80 in the rest.
int PcMachine::columnsOf(uint8_t mode) {
  switch (mode) {
    case kModeText40Grey:
    case kModeText40Colour:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return 40;
    default:
      return kScreenColumns;
  }
}

// Only what the page shown changes counts as a change: the rest is out of sight.
void PcMachine::putCell(uint8_t onPage, int row, int column, uint8_t character, uint8_t attribute) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= columns_) return;
  page(onPage)[static_cast<std::size_t>(row * columns_ + column)] = makeCell(character, attribute);
  if (onPage == activePage_) shownChanged(row);
}

void PcMachine::shownChanged(int row) {
  ++changeCount_;
  changedRows_ |= uint32_t{1} << row;
}

void PcMachine::shownReplaced() {
  ++changeCount_;
  changedRows_ = kAllRows;
}

void PcMachine::moveCursor(uint8_t onPage, int row, int column) {
  cursors_[onPage] = {static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
  if (onPage == activePage_) ++changeCount_;
}

// BIOS video.

VideoModeInfo PcMachine::getVideoMode() {
  serviceCalled();
  return {settings_.videoMode, static_cast<uint8_t>(columns()), activePage_};
}

void PcMachine::selectActivePage(uint8_t number) {
  serviceCalled();
  if (number >= pageCount()) return;
  activePage_ = number;
  shownReplaced();
}

void PcMachine::setVideoMode(uint8_t mode) {
  settings_.videoMode = mode;
  columns_ = columnsOf(mode);
  clearPages();
  activePage_ = 0;
  shownReplaced();
}

void PcMachine::setCursorPosition(uint8_t row, uint8_t column) {
  serviceCalled();
  moveCursor(0, row, column);
}

CursorPosition PcMachine::readCursorPosition() {
  serviceCalled();
  return cursors_[0];
}

void PcMachine::writeCharAndAttribute(uint8_t character, uint8_t attribute, uint16_t count) {
  serviceCalled();
  const CursorPosition at = cursors_[0];
  // The viewer writes one cell at a time, each inside its row.
  if (count == 1 && at.row < kScreenRows && at.column < columns_) {
    page(0)[static_cast<std::size_t>(at.row * columns_ + at.column)] =
        makeCell(character, attribute);
    if (activePage_ == 0) shownChanged(at.row);
    return;
  }
  writeCells(at.row * columns_ + at.column, makeCell(character, attribute), count);
}

// The cells follow one another through page 0, past the end of a row onto
// the next; nothing is written beyond the page.
void PcMachine::writeCells(int first, uint16_t value, uint16_t count) {
  const int last = std::min(first + static_cast<int>(count), kScreenRows * columns_);
  if (first >= last) return;
  std::fill(page(0).begin() + first, page(0).begin() + last, value);
  if (activePage_ != 0) return;
  changeCount_ += static_cast<uint64_t>(last - first);
  for (int row = first / columns_; row <= (last - 1) / columns_; ++row)
    changedRows_ |= uint32_t{1} << row;
}

void PcMachine::teletypeOutput(uint8_t character) {
  serviceCalled();
  teletype(character);
}

// On the page shown, at its cursor.
void PcMachine::teletype(uint8_t character) {
  const uint8_t on = activePage_;
  const int row = cursors_[on].row;
  const int column = cursors_[on].column;
  switch (character) {
    case bytes::kBell:
      ++beeps_;
      return;
    case bytes::kBackspace:
      if (column > 0) moveCursor(on, row, column - 1);
      return;
    case bytes::kCarriageReturn:
      moveCursor(on, row, 0);
      return;
    case bytes::kLineFeed:
      advanceLine();
      return;
    default:
      break;
  }
  putCell(on, row, column, character, attribute(row, column));
  if (column < columns() - 1) {
    moveCursor(on, row, column + 1);
  } else {
    moveCursor(on, row, 0);
    advanceLine();
  }
}

void PcMachine::advanceLine() {
  const CursorPosition at = cursors_[activePage_];
  if (at.row < kLastRow) {
    moveCursor(activePage_, at.row + 1, at.column);
    return;
  }
  // At the bottom the whole screen moves up; the new row takes the attribute
  // of the cell the cursor stands on, as the IBM BIOS does.
  const uint8_t fill = attribute(at.row, at.column);
  scroll(1, fill, {0, 0, kLastRow, static_cast<uint8_t>(columns() - 1)}, true);
}

// On the page shown, a row's cells at a time.
void PcMachine::scroll(uint8_t lines, uint8_t fillAttribute, ScreenWindow window, bool up) {
  const int top = window.top;
  const int left = window.left;
  const int bottom = std::min<int>(window.bottom, kLastRow);
  const int right = std::min<int>(window.right, columns_ - 1);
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
  Page& cells = page(activePage_);
  const int width = right - left + 1;
  const auto at = [&](int row) { return cells.begin() + row * columns_ + left; };
  if (up) {
    for (int i = 0; i < moved; ++i) std::copy_n(at(top + lines + i), width, at(top + i));
    for (int row = top + moved; row <= bottom; ++row)
      std::fill_n(at(row), width, makeCell(bytes::kSpace, fillAttribute));
  } else {
    for (int i = 0; i < moved; ++i) std::copy_n(at(bottom - lines - i), width, at(bottom - i));
    for (int row = top; row <= bottom - moved; ++row)
      std::fill_n(at(row), width, makeCell(bytes::kSpace, fillAttribute));
  }
  changeCount_ += static_cast<uint64_t>(height * width);
  changedRows_ |= (kAllRows >> (kScreenRows - height)) << top;
}

uint32_t PcMachine::takeChangedRows() {
  return std::exchange(changedRows_, 0);
}

void PcMachine::readRow(int row, std::span<uint16_t, kScreenColumns> out) const {
  const uint16_t* from = page(activePage_).data() + row * columns_;
  std::copy_n(from, columns_, out.begin());
  std::fill(out.begin() + columns_, out.end(), uint16_t{0});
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
  // Addresses are linear, as on the PC: a store lands in whichever page of
  // the adapter's memory it reaches, and only the page shown shows it.
  const uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
  const uint32_t base = static_cast<uint32_t>(videoSegment()) << 4;
  const uint32_t stride = columns_ == kScreenColumns ? kPageStride80 : kPageStride40;
  const uint32_t relative = address - base;
  const uint32_t inPage = relative % stride;
  const uint32_t number = relative / stride;
  if (address < base || number >= static_cast<uint32_t>(pageCount()) || inPage % 2 != 0 ||
      inPage / 2 >= static_cast<uint32_t>(kScreenRows * columns_)) {
    ++strayVideoStores_;
    return;
  }
  if (number != activePage_) ++strayVideoStores_;
  const int index = static_cast<int>(inPage / 2);
  putCell(static_cast<uint8_t>(number), index / columns_, index % columns_,
          static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
}

uint8_t PcMachine::readPort(uint16_t port) {
  serviceCalled();
  if (port != statusPort()) return kNoDevice;
  if (settings_.statusNeverChanges) return kNoDevice;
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

uint16_t PcMachine::activePageOffset() const {
  return static_cast<uint16_t>(activePage_ *
                               (columns_ == kScreenColumns ? kPageStride80 : kPageStride40));
}

uint16_t PcMachine::cell(int row, int column) const {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= columns_) return 0;
  return page(activePage_)[static_cast<std::size_t>(row * columns_ + column)];
}

}  // namespace tildeshow
