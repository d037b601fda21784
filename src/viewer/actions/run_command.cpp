// Running a command from the markup: "~/X{text}" hands "/C text" to the
// command interpreter that COMSPEC names, then waits for a key.

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/text_bytes.h"
#include "viewer/actions/actions.h"

namespace tildeshow {

namespace {

using bytes::kCarriageReturn;
using bytes::kCloseBrace;
using bytes::kOpenBrace;
constexpr std::size_t kMaxCommandChars = 123;
constexpr std::array<uint8_t, 3> kSwitch{'/', 'C', ' '};
constexpr ScreenWindow kWholeScreen{0, 0, kScreenRows - 1, kScreenColumns - 1};
constexpr std::size_t kEnvironmentSearchBytes = 255;
constexpr std::string_view kComspec = "COMSPEC";

// The interpreter's path as it stands in the environment block: after the
// first "=" within the block's first 255 bytes that has "COMSPEC" in the seven
// bytes before it, up to the NUL. Empty when there is none.
std::span<const uint8_t> findInterpreter(std::span<const uint8_t> environment) {
  const std::size_t limit = std::min(environment.size(), kEnvironmentSearchBytes);
  for (std::size_t i = kComspec.size(); i < limit; ++i) {
    if (environment[i] != '=') continue;
    const auto name = environment.subspan(i - kComspec.size(), kComspec.size());
    if (!std::equal(name.begin(), name.end(), kComspec.begin())) continue;
    const auto value = environment.subspan(i + 1);
    const auto end = std::find(value.begin(), value.end(), uint8_t{0});
    return value.first(static_cast<std::size_t>(end - value.begin()));
  }
  return {};
}

}  // namespace

std::optional<KeyEvent> runCommand(Viewer& v, uint16_t textPosition) {
  ViewerState& s = v.state;
  PcServices& pc = v.pc;

  // Keep the prefix through the end of the LineTable; give the rest back.
  const uint32_t keptBytes =
      v.doc.textBase() + v.doc.textLength() + 2u * static_cast<uint16_t>(v.doc.entryCount());
  pc.resizeMemoryBlock(pc.programSegment(), static_cast<uint16_t>((keptBytes + 15u) / 16u));

  std::copy(kSwitch.begin(), kSwitch.end(), s.commandTail.begin() + 1);
  if (v.doc.at(textPosition) != kOpenBrace) return std::nullopt;

  // Only "}" and CR end the text; everything else, markup included, is copied.
  std::size_t count = 0;
  uint16_t position = static_cast<uint16_t>(textPosition + 1);
  while (count < kMaxCommandChars) {
    const uint8_t c = v.doc.at(position);
    if (c == kCloseBrace || c == kCarriageReturn) break;
    s.commandTail[1 + kSwitch.size() + count] = c;
    ++count;
    ++position;
  }
  const std::size_t tailLength = kSwitch.size() + count;
  s.commandTail[1 + tailLength] = kCarriageReturn;
  s.commandTail[0] = static_cast<uint8_t>(tailLength);

  // Always 0x1F, whatever the text attribute; the cursor through the BIOS so
  // the command's output starts top left in both output modes.
  pc.scrollWindowDown(0, layout::kCommandScreenAttribute, kWholeScreen);
  pc.setCursorPosition(0, 0);

  const uint16_t segment = pc.programSegment();
  s.execParameterBlock.commandTailSegment = segment;
  s.execParameterBlock.firstFcbSegment = segment;
  s.execParameterBlock.secondFcbSegment = segment;

  // No COMSPEC in reach: an empty path, and the machine starts its default
  // interpreter.
  const std::span<const uint8_t> interpreter = findInterpreter(pc.environmentBlock());

  // The stack lives in the program's segment; at this point it holds one
  // return address below the entry code's stack top.
  s.savedStackSegment = segment;
  s.savedStackPointer = layout::kStackTop - 2;
  pc.loadAndExecute(interpreter, s.execParameterBlock,
                    std::span<const uint8_t>(s.commandTail).first(tailLength + 2));
  // The call may lose every register; the saved words are where the stack is
  // taken back from. Its result is not looked at.

  pc.displayString(s.continueMessage);
  return pc.readKey();
}

}  // namespace tildeshow
