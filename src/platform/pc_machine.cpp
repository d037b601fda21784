// The emulated PC: its construction, the bookkeeping every service call
// does (the poll runs, the watchdog) and the interrupt flag. The services
// themselves are in pc_machine_video.cpp, pc_machine_keyboard.cpp (keyboard
// and clock) and pc_machine_dos.cpp.

#include "platform/pc_machine.h"

namespace tildeshow {

PcMachine::PcMachine(Host& host) : PcMachine(host, Settings{}) {}

PcMachine::PcMachine(Host& host, Settings settings) : host_(host), settings_(settings) {
  for (const std::string& entry : host_.environment()) {
    environment_.insert(environment_.end(), entry.begin(), entry.end());
    environment_.push_back(0);
  }
  environment_.push_back(0);
  clearPages();
  if (settings_.activePage < pageCount()) activePage_ = settings_.activePage;
}

// --- Bookkeeping -----------------------------------------------------------

void PcMachine::serviceCalled() {
  pollRun_ = PollKind::none;
  expectedTick_.reset();
  countCall();
}

void PcMachine::countCall() {
  ++callsSinceKeyRequest_;
  if (settings_.watchdogLimit > 0 && callsSinceKeyRequest_ > settings_.watchdogLimit)
    throw WatchdogExpired();
}

void PcMachine::keyRequested() {
  callsSinceKeyRequest_ = 0;
  expectedTick_.reset();
}

void PcMachine::disableInterrupts() {
  serviceCalled();
  interruptsEnabled_ = false;
}

void PcMachine::enableInterrupts() {
  serviceCalled();
  interruptsEnabled_ = true;
}

}  // namespace tildeshow
