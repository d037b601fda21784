// Placeholder until the emulated machine lands.
#include "platform/pc_machine.h"
namespace tildeshow {
PcMachine::PcMachine(Host& host) : PcMachine(host, Settings{}) {}
PcMachine::PcMachine(Host& host, Settings settings) : host_(host), settings_(settings) {}
uint8_t PcMachine::getVideoMode() {
  return settings_.videoMode;
}
void PcMachine::setCursorPosition(uint8_t row, uint8_t column) {
  cursor_ = {row, column};
}
CursorPosition PcMachine::readCursorPosition() {
  return cursor_;
}
void PcMachine::writeCharAndAttribute(uint8_t, uint8_t, uint16_t) {}
void PcMachine::teletypeOutput(uint8_t) {}
void PcMachine::scrollWindowUp(uint8_t, uint8_t, ScreenWindow) {}
void PcMachine::scrollWindowDown(uint8_t, uint8_t, ScreenWindow) {}
KeyEvent PcMachine::readKey() {
  throw InputEnded();
}
std::optional<KeyEvent> PcMachine::checkKey() {
  return std::nullopt;
}
uint32_t PcMachine::readTickCount() {
  return host_.ticksSinceMidnight();
}
void PcMachine::displayString(std::span<const uint8_t>) {}
std::optional<uint16_t> PcMachine::createFile(std::span<const uint8_t>) {
  return std::nullopt;
}
std::optional<uint16_t> PcMachine::openFile(std::span<const uint8_t>, uint8_t) {
  return std::nullopt;
}
uint16_t PcMachine::writeHandle(uint16_t, std::span<const uint8_t>) {
  return 0;
}
void PcMachine::closeHandle(uint16_t) {}
void PcMachine::resizeMemoryBlock(uint16_t, uint16_t) {}
void PcMachine::loadAndExecute(std::span<const uint8_t>, const ExecParameterBlock&,
                               std::span<const uint8_t>) {}
void PcMachine::terminateWithReturnCode(uint8_t code) {
  exitCode_ = code;
}
void PcMachine::terminate() {
  exitCode_ = 0;
}
void PcMachine::storeVideoWord(uint16_t, uint16_t, uint16_t) {}
uint8_t PcMachine::readPort(uint16_t) {
  statusBit_ = !statusBit_;
  return statusBit_ ? 1 : 0;
}
void PcMachine::disableInterrupts() {}
void PcMachine::enableInterrupts() {}
uint16_t PcMachine::programSegment() {
  return 0x1000;
}
std::span<const uint8_t> PcMachine::environmentBlock() {
  return environment_;
}
uint16_t PcMachine::videoSegment() const {
  return settings_.videoMode == 7 ? 0xB000 : 0xB800;
}
uint16_t PcMachine::statusPort() const {
  return settings_.videoMode == 7 ? 0x3BA : 0x3DA;
}
uint16_t PcMachine::cell(int, int) const {
  return 0;
}
}  // namespace tildeshow
