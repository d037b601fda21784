#include "support/scripted_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>

#include "host/shell.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

ScriptedHost::ScriptedHost(std::function<void(Frame&)> capture)
    : capture_(std::move(capture)), posixFiles_(folder_.path()) {
  fileSystem = &posixFiles_;
  endAfterTick = 0;
}

ScriptedHost::ScriptedHost(const ScriptedHost& script, std::function<void(Frame&)> capture)
    : ScriptedHost(std::move(capture)) {
  keys = script.keys;
  later = script.later;
  clock = script.clock;
  endAfterTick = script.endAfterTick;
  environmentStrings = script.environmentStrings;
  scriptTick_ = script.scriptTick_;
  consent_ = CommandConsent(script.consent_.policy());
  shell_ = script.shell_;
  programEffect_ = script.programEffect_;
  if (script.bookReader_) setBook(script.bookContents_, script.bookReader_);
  // What the test put in the folder before the run is there for both, with
  // the folder's permissions. Where that cannot be (a file size limit, say)
  // the second world is not usable.
  std::error_code error;
  std::filesystem::copy(script.folder(), folder(), std::filesystem::copy_options::recursive, error);
  if (!error)
    std::filesystem::permissions(folder(), std::filesystem::status(script.folder()).permissions(),
                                 error);
  copied_ = !error;
}

void ScriptedHost::beforeKeyRead(const PcMachine& m) {
  TestHost::beforeKeyRead(m);
  Frame frame;
  frame.cells = cellsOf(m);
  frame.cursor = m.cursor();
  frame.videoMode = m.videoMode();
  frame.activePage = m.activePage();
  capture_(frame);
  frame.changeCount = m.changeCount();
  frame.memoryBlockParagraphs = m.memoryBlockParagraphs();
  frame.tick = ticksSinceMidnight();
  frames_.push_back(std::move(frame));
}

void ScriptedHost::setBook(std::vector<uint8_t> contents, BookReader read) {
  bookContents_ = contents;
  bookReader_ = read;
  ImageReadResult image = DocumentImage::read(std::move(contents));
  if (!image.image) {
    ADD_FAILURE() << "the book's contents: " << image.error;
    return;
  }
  contents_.emplace(std::move(*image.image));
  parts_.emplace(BookParts(*contents_, std::move(read)), [this](const DocumentImage& part) {
    ViewerState state = ViewerState::fromImage(part);
    Viewer shown{part, state, *machine_};
    tildeshow::run(shown);
  });
}

void ScriptedHost::runProgram(std::string_view path, std::span<const uint8_t> tailText) {
  if (machine_ == nullptr) {
    ADD_FAILURE() << "a program started with no machine attached";
    return;
  }
  if (parts_ && parts_->show(tailText)) return;
  // What has arrived by now was typed before the question.
  std::optional<std::string> tail = consent_.decide(*machine_, tailText, [this] { dropArrived(); });
  if (!tail) return;
  if (programEffect_) programEffect_(*machine_);
  ProgramRun run{std::string(path), *tail,
                 programArguments(shell_.value_or("/bin/sh"), path, *tail)};
  if (shell_) {
    // The command's own folder is the scenario's: whatever it makes lands there.
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(folder());
    runAndWait(run.argv, -1, nullptr);
    std::filesystem::current_path(back);
  }
  runs.push_back(std::move(run));
}

}  // namespace tildeshow::test
