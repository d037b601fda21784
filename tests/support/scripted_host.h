#pragma once
// The host of a scenario: the test host's scripted keys and clock, a fresh
// folder of real files, the command question decided as the terminal decides
// it, and a frame recorded at every key read.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/command_consent.h"
#include "host/files.h"
#include "image/book.h"
#include "support/frames.h"
#include "support/test_host.h"

namespace tildeshow::test {

class ScriptedHost final : public TestHost {
 public:
  // `capture` adds to each frame what the host cannot see (the viewer's state).
  explicit ScriptedHost(std::function<void(Frame&)> capture);
  // A second world with the same script, clock, environment, policy and
  // shell, and a copy of the folder as it stands, recording its own frames.
  ScriptedHost(const ScriptedHost& script, std::function<void(Frame&)> capture);
  // Whether the folder could be copied (a file size limit, say, may stop it).
  bool copied() const { return copied_; }

  // The script: keys arrive at the tick the script has reached so far.
  void addKey(KeyEvent key) { type(key, scriptTick_); }
  void addKeyAt(uint32_t tick, KeyEvent key) {
    scriptTick_ = tick;
    addKey(key);
  }
  void setPolicy(CommandPolicy policy) { consent_ = CommandConsent(policy); }
  CommandPolicy policy() const { return consent_.policy(); }
  // Approved commands run for real: the shell's argument list as the
  // terminal host makes it, started by the host's runner in the folder.
  void setShell(std::string shell) { shell_ = std::move(shell); }
  // What a program that runs does to the PC besides its output (sets a
  // video mode, say).
  void setProgramEffect(std::function<void(PcMachine&)> effect) {
    programEffect_ = std::move(effect);
  }
  // The machine the question is drawn on.
  void attach(PcMachine& m) { machine_ = &m; }
  // The image is a book's contents, whose other documents `read` finds: a
  // command that names one of its parts shows it in place, as the front
  // ends do (image/book.h), on the attached machine.
  void setBook(std::vector<uint8_t> contents, BookReader read);

  const std::filesystem::path& folder() const { return folder_.path(); }
  const std::vector<Frame>& frames() const { return frames_; }

  // Host.
  void beforeKeyRead(const PcMachine& m) override;
  void runProgram(std::string_view path, std::span<const uint8_t> tailText) override;

 private:
  std::function<void(Frame&)> capture_;
  TemporaryFolder folder_;
  PosixFiles posixFiles_;
  bool copied_ = true;
  uint32_t scriptTick_ = 0;
  CommandConsent consent_{CommandPolicy::allow};
  std::optional<std::string> shell_;
  std::function<void(PcMachine&)> programEffect_;
  PcMachine* machine_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<uint8_t> bookContents_;
  BookReader bookReader_;
  std::optional<DocumentImage> contents_;
  std::optional<PartsInPlace> parts_;
};

}  // namespace tildeshow::test
