// The emulated PC's keyboard and clock: the BIOS keyboard buffer filled
// from the host, and the tick count. A poll repeated at once lets the host
// sleep until something can have changed.

#include "platform/pc_machine.h"

namespace tildeshow {

KeyEvent PcMachine::readKey() {
  // Only the markup's key wait reads right after an empty check: it has just
  // dropped every key waiting, and drops what the host has half received too.
  if (pollRun_ == PollKind::keyCheck) host_.dropUnfinishedKey();
  pollRun_ = PollKind::none;
  keyRequested();
  ++keyReads_;
  host_.beforeKeyRead(*this);
  if (keyBuffer_.empty()) {
    host_.beforeKeyWait(*this);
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
    // A check that follows a check that found nothing is a poll: only a
    // key can change what it finds, so the host sleeps until one comes.
    if (pollRun_ == PollKind::keyCheck && !host_.beforeKeyWait(*this)) host_.idleUntilKey();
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
  // clock, so the host sleeps until the next tick (or key), or until the
  // tick the viewer said it waits for.
  if (pollRun_ == PollKind::tickRead && ticks == lastTickRead_) {
    host_.beforeWait(*this);
    if (expectedTick_)
      host_.idleUntilTick(*expectedTick_);
    else
      host_.idle();
    ticks = host_.ticksSinceMidnight();
  }
  pollRun_ = PollKind::tickRead;
  lastTickRead_ = ticks;
  return ticks;
}

}  // namespace tildeshow
