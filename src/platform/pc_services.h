#pragma once
// The PC services the viewer calls: one method per BIOS or DOS service, plus
// the few things the viewer reads of the platform directly (video memory, the
// CRT status port, the interrupt flag, the program segment prefix).

#include <cstdint>
#include <optional>
#include <span>

namespace tildeshow {

// One keystroke as BIOS keyboard function 00h returns it.
struct KeyEvent {
  uint8_t charCode = 0;
  uint8_t scanCode = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct CursorPosition {
  uint8_t row = 0;
  uint8_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// A window of the screen for the BIOS scroll services, corners included.
struct ScreenWindow {
  uint8_t top = 0;
  uint8_t left = 0;
  uint8_t bottom = 0;
  uint8_t right = 0;
  friend bool operator==(const ScreenWindow&, const ScreenWindow&) = default;
};

// What BIOS video function 0Fh gives: the mode, the columns of a row in it
// and the display page shown.
struct VideoModeInfo {
  uint8_t mode = 0;
  uint8_t columns = 0;
  uint8_t activePage = 0;
  friend bool operator==(const VideoModeInfo&, const VideoModeInfo&) = default;
};

// DOS's parameter block for load and execute (function 4Bh, mode 0).
struct ExecParameterBlock {
  uint16_t environmentSegment = 0;
  uint16_t commandTailOffset = 0;
  uint16_t commandTailSegment = 0;
  uint16_t firstFcbOffset = 0;
  uint16_t firstFcbSegment = 0;
  uint16_t secondFcbOffset = 0;
  uint16_t secondFcbSegment = 0;
};

class PcServices {
 public:
  virtual ~PcServices() = default;

  // BIOS video, INT 10h. The cursor and the cells the viewer writes are
  // display page 0's (BH = 0); teletype output and the window scrolls act on
  // the page shown, as the BIOS has them.
  virtual VideoModeInfo getVideoMode() = 0;                         // 0Fh
  virtual void selectActivePage(uint8_t page) = 0;                  // 05h
  virtual void setCursorPosition(uint8_t row, uint8_t column) = 0;  // 02h
  virtual CursorPosition readCursorPosition() = 0;                  // 03h
  virtual void writeCharAndAttribute(uint8_t character, uint8_t attribute,
                                     uint16_t count) = 0;  // 09h
  virtual void teletypeOutput(uint8_t character) = 0;      // 0Eh
  // Line count 0 blanks the whole window.
  virtual void scrollWindowUp(uint8_t lines, uint8_t fillAttribute,
                              ScreenWindow window) = 0;  // 06h
  virtual void scrollWindowDown(uint8_t lines, uint8_t fillAttribute,
                                ScreenWindow window) = 0;  // 07h

  // BIOS keyboard, INT 16h.
  virtual KeyEvent readKey() = 0;                  // 00h: waits, removes the key
  virtual std::optional<KeyEvent> checkKey() = 0;  // 01h: the waiting key, left waiting

  // BIOS time, INT 1Ah function 00h: ticks since midnight.
  virtual uint32_t readTickCount() = 0;
  // No service of the PC's, and no call the 8086 viewer makes: the viewer
  // is about to read the tick count until it reaches `tick` (or midnight
  // passes), calling nothing else meanwhile. The machine may let its host
  // sleep until then; the counts the reads return are the clock's as ever.
  virtual void expectTick(uint32_t tick) { (void)tick; }

  // DOS, INT 21h.
  // 09h: writes the bytes up to the first "$" through teletype output.
  virtual void displayString(std::span<const uint8_t> text) = 0;
  // 3Ch and 3Dh take the name up to its NUL; empty result: carry set.
  virtual std::optional<uint16_t> createFile(std::span<const uint8_t> name) = 0;
  virtual std::optional<uint16_t> openFile(std::span<const uint8_t> name, uint8_t accessMode) = 0;
  virtual uint16_t writeHandle(uint16_t handle, std::span<const uint8_t> data) = 0;  // 40h
  virtual void closeHandle(uint16_t handle) = 0;                                     // 3Eh
  virtual void resizeMemoryBlock(uint16_t segment, uint16_t paragraphs) = 0;         // 4Ah
  // 4Bh mode 0. The command tail is its count byte, the text and the CR, as
  // the parameter block points at it.
  virtual void loadAndExecute(std::span<const uint8_t> programPath, const ExecParameterBlock& block,
                              std::span<const uint8_t> commandTail) = 0;
  virtual void terminateWithReturnCode(uint8_t code) = 0;  // 4Ch
  virtual void terminate() = 0;                            // INT 20h

  // What the viewer reads and writes of the platform itself.
  virtual void storeVideoWord(uint16_t segment, uint16_t offset, uint16_t value) = 0;
  virtual uint8_t readPort(uint16_t port) = 0;
  virtual void disableInterrupts() = 0;
  virtual void enableInterrupts() = 0;
  virtual uint16_t programSegment() = 0;
  // The environment block whose segment stands at offset 2Ch of the program
  // segment prefix: NUL-terminated "NAME=value" strings, then an empty one.
  virtual std::span<const uint8_t> environmentBlock() = 0;
};

}  // namespace tildeshow
