// The emulated PC: BIOS video, keyboard and clock over an 80x25 text page,
// DOS string output, and the files and programs that the host provides.

#include "platform/pc_machine.h"

#include <algorithm>
#include <string_view>

namespace tildeshow {

namespace {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourStatusPort = 0x3DA;
constexpr uint16_t kMonoStatusPort = 0x3BA;
constexpr uint8_t kMonoMode = 7;
constexpr int kPageCells = kScreenRows * kScreenColumns;
constexpr uint32_t kPageBytes = kPageCells * 2;
constexpr int kLastRow = kScreenRows - 1;
constexpr int kLastColumn = kScreenColumns - 1;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kStringEnd = '$';
constexpr int kTabStop = 8;
constexpr uint16_t kFirstFileHandle = 5;  // 0 to 4 are DOS's standard devices
constexpr uint16_t kProgramSegment = 0x0F00;
// The bits a status read sets during a retrace: display enable off (bit 0)
// and, on colour adapters, vertical retrace (bit 3).
constexpr uint8_t kRetraceBits = 0x09;
constexpr uint8_t kNoDevice = 0xFF;

uint16_t makeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | character);
}

// The bytes of a DOS name: up to its NUL, or the whole span when it has none.
std::string_view nameOf(std::span<const uint8_t> name) {
  const auto end = std::find(name.begin(), name.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin())};
}

}  // namespace

PcMachine::PcMachine(Host& host) : PcMachine(host, Settings{}) {}

PcMachine::PcMachine(Host& host, Settings settings) : host_(host), settings_(settings) {
  for (const std::string& entry : host_.environment()) {
    environment_.insert(environment_.end(), entry.begin(), entry.end());
    environment_.push_back(0);
  }
  environment_.push_back(0);
  // Power-on screen: blanks in light grey on black.
  colourPage_.fill(makeCell(kBlank, 0x07));
  monoPage_.fill(makeCell(kBlank, 0x07));
}

// --- Bookkeeping -----------------------------------------------------------

void PcMachine::serviceCalled() {
  pollRun_ = PollKind::none;
  countCall();
}

void PcMachine::countCall() {
  ++callsSinceKeyRequest_;
  if (settings_.watchdogLimit > 0 && callsSinceKeyRequest_ > settings_.watchdogLimit)
    throw WatchdogExpired();
}

void PcMachine::keyRequested() {
  callsSinceKeyRequest_ = 0;
}

std::array<uint16_t, kScreenRows * kScreenColumns>& PcMachine::activePage() {
  return settings_.videoMode == kMonoMode ? monoPage_ : colourPage_;
}

const std::array<uint16_t, kScreenRows * kScreenColumns>& PcMachine::activePage() const {
  return settings_.videoMode == kMonoMode ? monoPage_ : colourPage_;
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

// --- BIOS video ------------------------------------------------------------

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
    case kBell:
      ++beeps_;
      return;
    case kBackspace:
      if (column > 0) moveCursor(row, column - 1);
      return;
    case kCarriageReturn:
      moveCursor(row, 0);
      return;
    case kLineFeed:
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
    for (int column = left; column <= right; ++column) putCell(row, column, kBlank, fillAttribute);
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

// --- BIOS keyboard and clock -----------------------------------------------

KeyEvent PcMachine::readKey() {
  // Only the markup's key wait reads right after an empty check: it has just
  // dropped every key waiting, and drops what the host has half received too.
  if (pollRun_ == PollKind::keyCheck) host_.dropUnfinishedKey();
  pollRun_ = PollKind::none;
  keyRequested();
  ++keyReads_;
  host_.beforeKeyRead(*this);
  if (keyBuffer_.empty()) {
    host_.beforeWait(*this);
    const std::optional<KeyEvent> key = host_.waitKey();
    if (!key) throw InputEnded();
    return *key;
  }
  const KeyEvent key = keyBuffer_.front();
  keyBuffer_.erase(keyBuffer_.begin());
  return key;
}

std::optional<KeyEvent> PcMachine::checkKey() {
  keyRequested();
  if (keyBuffer_.empty()) {
    // A check that follows a check that found nothing is a poll: let the
    // host sleep until something can have changed.
    if (pollRun_ == PollKind::keyCheck) {
      host_.beforeWait(*this);
      host_.idle();
    }
    fillKeyBuffer();
  }
  pollRun_ = keyBuffer_.empty() ? PollKind::keyCheck : PollKind::none;
  if (keyBuffer_.empty()) return std::nullopt;
  return keyBuffer_.front();
}

void PcMachine::fillKeyBuffer() {
  while (std::optional<KeyEvent> key = host_.pollKey()) keyBuffer_.push_back(*key);
}

uint32_t PcMachine::readTickCount() {
  countCall();
  uint32_t ticks = host_.ticksSinceMidnight();
  // Two reads in a row with the same count: the viewer is waiting for the
  // clock, so the host sleeps until the next tick (or key).
  if (pollRun_ == PollKind::tickRead && ticks == lastTickRead_) {
    host_.beforeWait(*this);
    host_.idle();
    ticks = host_.ticksSinceMidnight();
  }
  pollRun_ = PollKind::tickRead;
  lastTickRead_ = ticks;
  return ticks;
}

// --- DOS -------------------------------------------------------------------

void PcMachine::displayString(std::span<const uint8_t> text) {
  serviceCalled();
  for (const uint8_t byte : text) {
    if (byte == kStringEnd) break;
    if (byte == kTab) {
      do teletype(kBlank);
      while (cursor_.column % kTabStop != 0);
    } else {
      teletype(byte);
    }
  }
}

std::optional<uint16_t> PcMachine::attachHandle(std::optional<int> hostHandle) {
  if (!hostHandle) return std::nullopt;
  // DOS hands out the lowest free handle.
  auto slot =
      std::find_if(handles_.begin(), handles_.end(), [](const OpenFile& f) { return !f.open; });
  if (slot == handles_.end()) slot = handles_.insert(handles_.end(), OpenFile{});
  *slot = {*hostHandle, true};
  return static_cast<uint16_t>(kFirstFileHandle + (slot - handles_.begin()));
}

PcMachine::OpenFile* PcMachine::openFileOf(uint16_t handle) {
  if (handle < kFirstFileHandle) return nullptr;
  const std::size_t index = handle - kFirstFileHandle;
  if (index >= handles_.size() || !handles_[index].open) return nullptr;
  return &handles_[index];
}

std::optional<uint16_t> PcMachine::createFile(std::span<const uint8_t> name) {
  serviceCalled();
  return attachHandle(host_.files().create(nameOf(name)));
}

std::optional<uint16_t> PcMachine::openFile(std::span<const uint8_t> name, uint8_t accessMode) {
  serviceCalled();
  (void)accessMode;  // the host opens for reading and writing
  return attachHandle(host_.files().open(nameOf(name)));
}

uint16_t PcMachine::writeHandle(uint16_t handle, std::span<const uint8_t> data) {
  serviceCalled();
  OpenFile* file = openFileOf(handle);
  if (!file) return 0;
  return static_cast<uint16_t>(host_.files().write(file->hostHandle, data));
}

void PcMachine::closeHandle(uint16_t handle) {
  serviceCalled();
  OpenFile* file = openFileOf(handle);
  if (!file) return;
  host_.files().close(file->hostHandle);
  *file = OpenFile{};
}

void PcMachine::resizeMemoryBlock(uint16_t segment, uint16_t paragraphs) {
  serviceCalled();
  (void)segment;
  memoryBlockParagraphs_ = paragraphs;
}

void PcMachine::loadAndExecute(std::span<const uint8_t> programPath,
                               const ExecParameterBlock& block,
                               std::span<const uint8_t> commandTail) {
  serviceCalled();
  (void)block;
  const std::string_view path = nameOf(programPath);
  std::span<const uint8_t> tailText;
  if (!commandTail.empty()) {
    const std::size_t count = std::min<std::size_t>(commandTail[0], commandTail.size() - 1);
    tailText = commandTail.subspan(1, count);
  }
  host_.runProgram(path, tailText);
  if (const auto at = host_.cursorAfterProgram()) moveCursor(at->row, at->column);
}

void PcMachine::terminateWithReturnCode(uint8_t code) {
  serviceCalled();
  exitCode_ = code;
}

void PcMachine::terminate() {
  serviceCalled();
  exitCode_ = 0;
}

// --- The platform itself ---------------------------------------------------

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

void PcMachine::disableInterrupts() {
  serviceCalled();
  interruptsEnabled_ = false;
}

void PcMachine::enableInterrupts() {
  serviceCalled();
  interruptsEnabled_ = true;
}

uint16_t PcMachine::programSegment() {
  serviceCalled();
  return kProgramSegment;
}

std::span<const uint8_t> PcMachine::environmentBlock() {
  serviceCalled();
  return environment_;
}

// --- Views for the tests and the presenter ---------------------------------

uint16_t PcMachine::videoSegment() const {
  return settings_.videoMode == kMonoMode ? kMonoSegment : kColourSegment;
}

uint16_t PcMachine::statusPort() const {
  return settings_.videoMode == kMonoMode ? kMonoStatusPort : kColourStatusPort;
}

uint16_t PcMachine::cell(int row, int column) const {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return 0;
  return activePage()[static_cast<std::size_t>(row * kScreenColumns + column)];
}

}  // namespace tildeshow
