// The emulated PC: its construction and the interrupt flag. The bookkeeping
// every service call does (the poll runs, the watchdog) is inline in
// pc_machine.h; the services themselves are in pc_machine_video.cpp,
// pc_machine_keyboard.cpp (keyboard and clock) and pc_machine_dos.cpp.

#include "platform/pc_machine.h"

namespace tildeshow {

PcMachine::PcMachine(Host& host) : PcMachine(host, Settings{}) {}

PcMachine::PcMachine(Host& host, Settings settings)
    : host_(host), settings_(settings), columns_(columnsOf(settings.videoMode)) {
  for (const std::string& entry : host_.environment()) {
    environment_.insert(environment_.end(), entry.begin(), entry.end());
    environment_.push_back(0);
  }
  environment_.push_back(0);
  clearPages();
  if (settings_.activePage < pageCount()) activePage_ = settings_.activePage;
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
