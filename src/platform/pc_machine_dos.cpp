// The emulated PC's DOS: string output, file handles over the host's files,
// the memory block, running a program through the host, termination, and
// the program's segment and environment.

#include <algorithm>
#include <string_view>

#include "platform/pc_machine.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace {

constexpr int kTabStop = 8;
constexpr uint16_t kFirstFileHandle = 5;  // 0 to 4 are DOS's standard devices
constexpr uint16_t kProgramSegment = 0x0F00;

// The bytes of a DOS name: up to its NUL, or the whole span when it has none.
std::string_view nameOf(std::span<const uint8_t> name) {
  const auto end = std::find(name.begin(), name.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin())};
}

}  // namespace

void PcMachine::displayString(std::span<const uint8_t> text) {
  serviceCalled();
  for (const uint8_t byte : text) {
    if (byte == bytes::kDollar) break;
    if (byte == bytes::kTab) {
      do teletype(bytes::kSpace);
      while (cursors_[activePage_].column % kTabStop != 0);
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
  const std::optional<uint16_t> handle = attachHandle(host_.files().create(nameOf(name)));
  handleCalls_.push_back({DosHandleCall::create, handle});
  return handle;
}

std::optional<uint16_t> PcMachine::openFile(std::span<const uint8_t> name, uint8_t accessMode) {
  serviceCalled();
  (void)accessMode;  // the host opens for reading and writing
  const std::optional<uint16_t> handle = attachHandle(host_.files().open(nameOf(name)));
  handleCalls_.push_back({DosHandleCall::open, handle});
  return handle;
}

// A handle below the first file's is one of DOS's standard devices (input,
// output, error, AUX, PRN): nothing of ours, and nothing reaches the host.
uint16_t PcMachine::writeHandle(uint16_t handle, std::span<const uint8_t> data) {
  serviceCalled();
  handleCalls_.push_back({DosHandleCall::write, handle, static_cast<uint16_t>(data.size())});
  OpenFile* file = openFileOf(handle);
  if (!file) return 0;
  return static_cast<uint16_t>(host_.files().write(file->hostHandle, data));
}

void PcMachine::closeHandle(uint16_t handle) {
  serviceCalled();
  handleCalls_.push_back({DosHandleCall::close, handle});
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
  if (const auto at = host_.cursorAfterProgram()) moveCursor(activePage_, at->row, at->column);
}

void PcMachine::terminateWithReturnCode(uint8_t code) {
  serviceCalled();
  exitCode_ = code;
}

void PcMachine::terminate() {
  serviceCalled();
  exitCode_ = 0;
}

uint16_t PcMachine::programSegment() {
  serviceCalled();
  return kProgramSegment;
}

std::span<const uint8_t> PcMachine::environmentBlock() {
  serviceCalled();
  return environment_;
}

}  // namespace tildeshow
