#pragma once
// The differential comparison: the image's own 8086 viewer on a real-mode
// machine with the same script and clock as the C++ viewer, failing the test
// where the two differ after a key read (screen cells and attributes,
// cursor, video mode and page shown, the state the image holds and every
// other byte of the image in memory but the stack area, the memory block
// kept, clock), at the end, in the DOS handle calls, the files written or
// the programs run, where the 8086 viewer uses a handle no create or open
// gave, and where it stored into the colour adapter's memory while its beam
// drew (snow). A summary line at the end of the test program counts what
// was compared.

#include <functional>

#include "image/document_image.h"
#include "platform/pc_machine.h"
#include "support/scripted_host.h"

namespace tildeshow::test {

// What the C++ viewer's run left.
struct CppRun {
  const DocumentImage& image;
  const PcMachine& machine;
  const ScriptedHost& host;
};

class RealModeRun {
 public:
  // The real-mode run's world: a copy of `script` as it is before the run.
  explicit RealModeRun(const ScriptedHost& script);
  RealModeRun(const RealModeRun&) = delete;
  RealModeRun& operator=(const RealModeRun&) = delete;

  // Runs the image's own viewer and fails the test where it differs.
  void compare(const CppRun& cpp, const PcMachine::Settings& settings);
  // A scenario with nothing to compare (the watchdog ended it).
  void skip();

 private:
  std::function<void(Frame&)> capture_;
  ScriptedHost twin_;
};

}  // namespace tildeshow::test
