#pragma once
// The emulated PC behind PcServices: text video memory of 16-bit cells at
// the mode's segment, in display pages with a cursor each, the BIOS video,
// keyboard and clock semantics, DOS string output, files and program
// execution handed to a Host.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/host.h"
#include "platform/pc_services.h"
#include "platform/text_screen.h"

namespace tildeshow {

// No key will ever come: the blocking key read cannot return.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("the keyboard input has ended") {}
};

// The viewer went on using services without ever asking for a key.
struct WatchdogExpired : std::runtime_error {
  WatchdogExpired() : std::runtime_error("the viewer never asked for a key") {}
};

// A window scroll as the BIOS carried it out (lines rows, not a clear), so
// that a front end can scroll the same rows of its terminal.
struct WindowScroll {
  ScreenWindow window;  // corners included, within the screen
  uint8_t lines = 0;
  bool up = true;
  friend bool operator==(const WindowScroll&, const WindowScroll&) = default;
};

// One DOS call on a file handle, as the program made it.
struct DosHandleCall {
  enum Function : uint8_t { create = 0x3C, open = 0x3D, close = 0x3E, write = 0x40 };
  Function function = create;
  // Create and open: the handle given, empty when DOS refused (carry set).
  // Write and close: the handle named.
  std::optional<uint16_t> handle;
  uint16_t bytes = 0;  // write: the count asked for
  friend bool operator==(const DosHandleCall&, const DosHandleCall&) = default;
};

class PcMachine final : public PcServices {
 public:
  struct Settings {
    uint8_t videoMode = kModeText80Colour;
    // Service calls allowed between two key requests (read or check); 0: no limit.
    uint64_t watchdogLimit = 0;
    // The display page shown at power-on, as the program before left it.
    uint8_t activePage = 0;
    // An adapter whose status register never changes (a clone that leaves
    // it out, a port no adapter answers): every read shows a retrace.
    bool statusNeverChanges = false;
  };

  explicit PcMachine(Host& host);
  PcMachine(Host& host, Settings settings);

  // PcServices.
  VideoModeInfo getVideoMode() override;
  void selectActivePage(uint8_t page) override;
  void setCursorPosition(uint8_t row, uint8_t column) override;
  CursorPosition readCursorPosition() override;
  void writeCharAndAttribute(uint8_t character, uint8_t attribute, uint16_t count) override;
  void teletypeOutput(uint8_t character) override;
  void scrollWindowUp(uint8_t lines, uint8_t fillAttribute, ScreenWindow window) override;
  void scrollWindowDown(uint8_t lines, uint8_t fillAttribute, ScreenWindow window) override;
  KeyEvent readKey() override;
  std::optional<KeyEvent> checkKey() override;
  uint32_t readTickCount() override;
  void expectTick(uint32_t tick) override { expectedTick_ = tick; }
  void displayString(std::span<const uint8_t> text) override;
  std::optional<uint16_t> createFile(std::span<const uint8_t> name) override;
  std::optional<uint16_t> openFile(std::span<const uint8_t> name, uint8_t accessMode) override;
  uint16_t writeHandle(uint16_t handle, std::span<const uint8_t> data) override;
  void closeHandle(uint16_t handle) override;
  void resizeMemoryBlock(uint16_t segment, uint16_t paragraphs) override;
  void loadAndExecute(std::span<const uint8_t> programPath, const ExecParameterBlock& block,
                      std::span<const uint8_t> commandTail) override;
  void terminateWithReturnCode(uint8_t code) override;
  void terminate() override;
  void storeVideoWord(uint16_t segment, uint16_t offset, uint16_t value) override;
  uint8_t readPort(uint16_t port) override;
  void disableInterrupts() override;
  void enableInterrupts() override;
  uint16_t programSegment() override;
  std::span<const uint8_t> environmentBlock() override;

  // What a program run from the PC may do to the screen (BIOS video function
  // 00h): another mode, every page blanked, page 0 shown, the cursors top left.
  void setVideoMode(uint8_t mode);

  // The machine as the tests and the presenter see it.
  const Settings& settings() const { return settings_; }
  uint8_t videoMode() const { return settings_.videoMode; }
  uint8_t activePage() const { return activePage_; }
  int columns() const { return columns_; }  // of a row: 40 in modes 0, 1, 4, 5, 0Dh, 13h; else 80
  uint16_t videoSegment() const;            // 0xB000 in mode 7, else 0xB800
  uint16_t statusPort() const;              // 0x3BA in mode 7, else 0x3DA
  // Where the page shown starts in video memory, in bytes from videoSegment.
  uint16_t activePageOffset() const;
  // The cell of the page shown: character low, attribute high; 0 beyond the
  // mode's columns.
  uint16_t cell(int row, int column) const;
  uint8_t character(int row, int column) const { return static_cast<uint8_t>(cell(row, column)); }
  uint8_t attribute(int row, int column) const {
    return static_cast<uint8_t>(cell(row, column) >> 8);
  }
  // A row of the page shown, as cell() gives it, into a row of 80 cells.
  void readRow(int row, std::span<uint16_t, kScreenColumns> out) const;
  // The rows of the page shown whose cells may have changed since the last
  // takeChangedRows (bit r for row r), scrolls included: a front end that
  // keeps a copy of the screen reads only those again.
  uint32_t takeChangedRows();
  static constexpr uint32_t kAllRows = (uint32_t{1} << kScreenRows) - 1;
  // The cursor of the page shown.
  CursorPosition cursor() const { return cursors_[activePage_]; }
  // Grows with every store into a cell of the page shown, every move of its
  // cursor, and every change of page or mode.
  uint64_t changeCount() const { return changeCount_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  int beeps() const { return beeps_; }
  std::optional<uint8_t> exitCode() const { return exitCode_; }
  uint16_t memoryBlockParagraphs() const { return memoryBlockParagraphs_; }
  // Video stores that fell outside the page shown.
  uint64_t strayVideoStores() const { return strayVideoStores_; }
  // Every DOS call on a file handle, in order.
  const std::vector<DosHandleCall>& handleCalls() const { return handleCalls_; }
  // Service calls since the last key request.
  uint64_t callsSinceKeyRequest() const { return callsSinceKeyRequest_; }
  // Key reads (function 00h) so far.
  uint64_t keyReads() const { return keyReads_; }
  // Empties the BIOS keyboard buffer: the keys it held are never read.
  void discardKeys() { keyBuffer_.clear(); }
  // The window scrolls since the last takeWindowScrolls, oldest first; empty
  // also when there were more than the log keeps (the cells tell the rest).
  std::vector<WindowScroll> takeWindowScrolls();

 private:
  struct OpenFile;
  // What the last service call was, when it was a poll: a tick read, or a
  // key check that found nothing. A poll repeated at once lets the host idle.
  enum class PollKind : uint8_t { none, tickRead, keyCheck };

  // Every call is counted, so inline: the viewer makes two for each cell.
  void serviceCalled() {
    pollRun_ = PollKind::none;
    expectedTick_.reset();
    countCall();
  }
  void countCall() {
    ++callsSinceKeyRequest_;
    if (settings_.watchdogLimit > 0 && callsSinceKeyRequest_ > settings_.watchdogLimit)
      throw WatchdogExpired();
  }
  void keyRequested() {
    callsSinceKeyRequest_ = 0;
    expectedTick_.reset();
  }
  using Page = std::array<uint16_t, kScreenRows * kScreenColumns>;
  static constexpr int kColourPages = 8;

  static int columnsOf(uint8_t mode);
  void clearPages();  // the power-on screen
  // A cell of a row of the page shown was stored into; every cell of it
  // (another page or mode).
  void shownChanged(int row);
  void shownReplaced();
  int pageCount() const;
  Page& page(uint8_t number) const;
  void putCell(uint8_t onPage, int row, int column, uint8_t character, uint8_t attribute);
  void moveCursor(uint8_t onPage, int row, int column);
  // Apart from the viewer's one cell at a time.
  [[gnu::noinline]] void writeCells(int first, uint16_t value, uint16_t count);
  void teletype(uint8_t character);
  void advanceLine();
  void scroll(uint8_t lines, uint8_t fillAttribute, ScreenWindow window, bool up);
  void fillKeyBuffer();
  std::optional<uint16_t> attachHandle(std::optional<int> hostHandle);
  OpenFile* openFileOf(uint16_t handle);

  Host& host_;
  Settings settings_;
  // Filled with the power-on screen when first used (page()): bit n of
  // blankedPages_ for colour page n, bit kColourPages for the mono page.
  mutable std::array<Page, kColourPages> colourPages_;
  mutable Page monoPage_;
  mutable uint16_t blankedPages_ = 0;
  std::array<CursorPosition, kColourPages> cursors_{};
  uint8_t activePage_ = 0;
  int columns_ = kScreenColumns;
  uint32_t changedRows_ = kAllRows;
  std::vector<KeyEvent> keyBuffer_;
  std::vector<uint8_t> environment_;
  struct OpenFile {
    int hostHandle = -1;
    bool open = false;
  };
  std::vector<OpenFile> handles_;
  std::vector<DosHandleCall> handleCalls_;
  uint64_t changeCount_ = 0;
  uint64_t strayVideoStores_ = 0;
  uint64_t callsSinceKeyRequest_ = 0;
  uint64_t keyReads_ = 0;
  std::vector<WindowScroll> scrollLog_;
  bool scrollLogOverflowed_ = false;
  uint32_t lastTickRead_ = 0xFFFFFFFF;
  PollKind pollRun_ = PollKind::none;
  // The tick the viewer's run of tick reads waits for, when it said so.
  std::optional<uint32_t> expectedTick_;
  bool interruptsEnabled_ = true;
  bool statusBit_ = false;
  int beeps_ = 0;
  uint16_t memoryBlockParagraphs_ = 0x1000;
  std::optional<uint8_t> exitCode_;
};

}  // namespace tildeshow
