// The image's own 8086 viewer run beside the C++ viewer on the same script,
// clock and folder, and everything either could show or leave compared.

#include "support/differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "machine/pc8086.h"
#include "support/invariants.h"
#include "support/scenario.h"

namespace tildeshow::test {

namespace {

struct DifferentialCounts {
  uint64_t scenarios = 0;
  uint64_t screens = 0;
  uint64_t differing = 0;
  uint64_t skipped = 0;
};

DifferentialCounts& differentialCounts() {
  static DifferentialCounts counts;
  return counts;
}

// One line at the end of the test program.
class DifferentialSummary final : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!Scenario::realModeRequested()) return;
    const DifferentialCounts& c = differentialCounts();
    std::printf(
        "differential: %llu scenarios compared, %llu screens compared, %llu scenarios with "
        "differences, %llu skipped\n",
        static_cast<unsigned long long>(c.scenarios), static_cast<unsigned long long>(c.screens),
        static_cast<unsigned long long>(c.differing), static_cast<unsigned long long>(c.skipped));
  }
};

[[maybe_unused]] const auto* const kDifferentialSummary =
    ::testing::AddGlobalTestEnvironment(new DifferentialSummary);

std::string shown(std::span<const uint8_t> bytes) {
  std::string out = "\"";
  for (const uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out.push_back(static_cast<char>(b));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      out += buffer;
    }
  }
  return out + "\"";
}

template <typename T>
requires std::is_integral_v<T> std::string shown(T value) {
  return std::to_string(value);
}

template <std::size_t N>
std::string shown(const std::array<uint8_t, N>& bytes) {
  return shown(std::span<const uint8_t>(bytes));
}

template <std::size_t N>
std::string shown(const FieldBuffer<N>& field) {
  return shown(field.raw());
}

std::string shown(const ExecParameterBlock& b) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04X %04X:%04X %04X:%04X %04X:%04X", b.environmentSegment,
                b.commandTailSegment, b.commandTailOffset, b.firstFcbSegment, b.firstFcbOffset,
                b.secondFcbSegment, b.secondFcbOffset);
  return buffer;
}

// "40h(5, 120)": the function, the handle (- when refused) and a write's count.
std::string shown(const DosHandleCall& call) {
  char function[8];
  std::snprintf(function, sizeof function, "%02Xh(", static_cast<unsigned>(call.function));
  std::string out = function + (call.handle ? std::to_string(*call.handle) : "-");
  if (call.function == DosHandleCall::write) out += ", " + std::to_string(call.bytes);
  return out + ")";
}

bool same(const ExecParameterBlock& a, const ExecParameterBlock& b) {
  return shown(a) == shown(b);
}
template <std::size_t N>
bool same(const FieldBuffer<N>& a, const FieldBuffer<N>& b) {
  return a.bytes == b.bytes;
}
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

// The fields of the state that the image holds (not the tick mask or the
// cycle guard, which live only in a running viewer).
std::vector<std::string> stateDifferences(const ViewerState& cpp, const ViewerState& rm) {
  std::vector<std::string> out;
#define TILDESHOW_FIELD(f) \
  if (!same(cpp.f, rm.f)) out.push_back(#f ": C++ " + shown(cpp.f) + ", 8086 " + shown(rm.f));
  TILDESHOW_FIELD(videoSegment)
  TILDESHOW_FIELD(statusPort)
  TILDESHOW_FIELD(videoOffset)
  TILDESHOW_FIELD(scrollRequest)
  TILDESHOW_FIELD(quitRequested)
  TILDESHOW_FIELD(textHidden)
  TILDESHOW_FIELD(pendingLabel)
  TILDESHOW_FIELD(keysRestricted)
  TILDESHOW_FIELD(directVideo)
  TILDESHOW_FIELD(scrollDirection)
  TILDESHOW_FIELD(insertMode)
  TILDESHOW_FIELD(writeMessage)
  TILDESHOW_FIELD(fileNameField)
  TILDESHOW_FIELD(textAttribute)
  TILDESHOW_FIELD(statusBuffer)
  TILDESHOW_FIELD(keyTable)
  TILDESHOW_FIELD(titleBuffer)
  TILDESHOW_FIELD(searchLength)
  TILDESHOW_FIELD(searchField)
  TILDESHOW_FIELD(lineNumberPrompt)
  TILDESHOW_FIELD(lineNumberField)
  TILDESHOW_FIELD(stringPrompt)
  TILDESHOW_FIELD(topLine)
  TILDESHOW_FIELD(columnOffset)
  TILDESHOW_FIELD(drawRow)
  TILDESHOW_FIELD(savedStackSegment)
  TILDESHOW_FIELD(savedStackPointer)
  TILDESHOW_FIELD(commandTail)
  TILDESHOW_FIELD(execParameterBlock)
  TILDESHOW_FIELD(continueMessage)
  TILDESHOW_FIELD(videoModeMessage)
#undef TILDESHOW_FIELD
  return out;
}

// The file as the C++ viewer's state would leave it in memory: the stored
// file with every field of the state written back where the image keeps it.
std::vector<uint8_t> imageHolding(std::span<const uint8_t> stored, const ViewerState& s) {
  namespace L = layout;
  std::vector<uint8_t> file(stored.begin(), stored.end());
  auto put8 = [&](uint16_t address, uint8_t value) {
    const std::size_t at = address - L::kFileToAddress;
    if (at < file.size()) file[at] = value;
  };
  auto put16 = [&](uint16_t address, uint16_t value) {
    put8(address, static_cast<uint8_t>(value));
    put8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  };
  auto putBytes = [&](uint16_t address, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      put8(static_cast<uint16_t>(address + i), bytes[i]);
  };
  put16(L::kVideoSegment, s.videoSegment);
  put16(L::kStatusPort, s.statusPort);
  put16(L::kVideoOffset, s.videoOffset);
  put8(L::kScrollRequest, s.scrollRequest);
  put8(L::kQuitRequested, s.quitRequested);
  put8(L::kTextHidden, s.textHidden);
  put8(L::kPendingLabel, s.pendingLabel);
  put8(L::kKeysRestricted, s.keysRestricted);
  put8(L::kDirectVideo, s.directVideo);
  put8(L::kScrollDirection, s.scrollDirection);
  put8(L::kInsertMode, s.insertMode);
  putBytes(L::kWriteMessage.address, s.writeMessage);
  putBytes(L::kFileNameField, s.fileNameField.raw());
  put8(L::kTextAttribute, s.textAttribute);
  putBytes(L::kStatusBuffer.address, s.statusBuffer);
  putBytes(L::kKeyTable.address, s.keyTable);
  putBytes(L::kTitleBuffer.address, s.titleBuffer);
  put16(L::kSearchLength, s.searchLength);
  putBytes(L::kSearchField, s.searchField.raw());
  putBytes(L::kLineNumberPrompt.address, s.lineNumberPrompt);
  putBytes(L::kLineNumberField, s.lineNumberField.raw());
  putBytes(L::kStringPrompt.address, s.stringPrompt);
  put16(L::kTopLine, static_cast<uint16_t>(s.topLine));
  put16(L::kColumnOffset, static_cast<uint16_t>(s.columnOffset));
  put16(L::kDrawRow, s.drawRow);
  put16(L::kSavedStackSegment, s.savedStackSegment);
  put16(L::kSavedStackPointer, s.savedStackPointer);
  putBytes(L::kCommandTail, s.commandTail);
  const ExecParameterBlock& b = s.execParameterBlock;
  put16(L::kExecEnvironmentSegmentAt, b.environmentSegment);
  put16(L::kExecCommandTailOffsetAt, b.commandTailOffset);
  put16(L::kExecCommandTailSegmentAt, b.commandTailSegment);
  put16(L::kExecFirstFcbOffsetAt, b.firstFcbOffset);
  put16(L::kExecFirstFcbSegmentAt, b.firstFcbSegment);
  put16(L::kExecSecondFcbOffsetAt, b.secondFcbOffset);
  put16(L::kExecSecondFcbSegmentAt, b.secondFcbSegment);
  putBytes(L::kContinueMessage.address, s.continueMessage);
  putBytes(L::kVideoModeMessage.address, s.videoModeMessage);
  return file;
}

// Every byte of the image but the stack area, which only the 8086 viewer uses
// (its stack, the cycle guard and the auto-scroll pace live there). DOS loads
// what the header's sizes name, which may end before the file or the image.
std::vector<std::string> byteDifferences(const std::vector<uint8_t>& cpp,
                                         const std::vector<uint8_t>& rm) {
  namespace L = layout;
  std::vector<std::string> out;
  int differing = 0;
  for (std::size_t at = L::kHeaderBytes; at < std::min(cpp.size(), rm.size()); ++at) {
    const uint32_t address = static_cast<uint32_t>(at) + L::kFileToAddress;
    if (address >= L::kStackArea.address && address < L::kStackArea.end()) continue;
    if (cpp[at] == rm[at] || differing++ >= 4) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "byte at 0x%04X: C++ %02X, 8086 %02X", address, cpp[at],
                  rm[at]);
    out.push_back(buffer);
  }
  if (differing > 4) out.push_back(std::to_string(differing - 4) + " more bytes differ");
  return out;
}

// Rows whose characters differ, then cells whose attributes alone differ.
std::vector<std::string> screenDifferences(const Cells& cpp, const Cells& rm) {
  std::vector<std::string> out;
  int attributes = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    bool characters = false;
    for (int c = 0; c < kScreenColumns; ++c) {
      const uint16_t a = cpp[static_cast<std::size_t>(r * kScreenColumns + c)];
      const uint16_t b = rm[static_cast<std::size_t>(r * kScreenColumns + c)];
      if ((a & 0xFF) != (b & 0xFF)) characters = true;
      if ((a >> 8) != (b >> 8) && attributes++ < 4) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "attribute at row %d column %d: C++ %02X, 8086 %02X",
                      r, c, a >> 8, b >> 8);
        out.push_back(buffer);
      }
    }
    if (characters)
      out.push_back("row " + std::to_string(r) + ":\n      C++  |" + rowGlyphs(cpp, r) +
                    "|\n      8086 |" + rowGlyphs(rm, r) + "|");
  }
  if (attributes > 4) out.push_back(std::to_string(attributes - 4) + " more attributes differ");
  return out;
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[std::filesystem::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// On DOS a command is started only through COMSPEC found within the first
// 255 bytes of the environment; the C++ viewer's host starts its own
// interpreter without one.
bool comspecInReach(const std::vector<std::string>& environment) {
  std::size_t at = 0;
  for (const std::string& entry : environment) {
    if (at + 8 > 255) break;
    if (entry.rfind("COMSPEC=", 0) == 0) return true;
    at += entry.size() + 1;
  }
  return false;
}

std::string where(std::size_t frame, const Frame& f) {
  return "after key read " + std::to_string(frame + 1) + " (tick " + std::to_string(f.tick) + ")";
}

}  // namespace

RealModeRun::RealModeRun(const ScriptedHost& script)
    : twin_(script, [this](Frame& frame) {
        if (capture_) capture_(frame);
      }) {}

void RealModeRun::skip() {
  ++differentialCounts().skipped;
}

void RealModeRun::compare(const CppRun& cpp, const PcMachine::Settings& settings) {
  DifferentialCounts& counts = differentialCounts();
  ScriptedHost& twin = twin_;
  const bool reach = comspecInReach(twin.environmentStrings);
  // A scenario whose folder could not be copied has nothing to compare;
  // nor one where the C++ side asks about a command, since DOS without
  // COMSPEC would start none.
  if (!twin.copied() || (!reach && twin.policy() == CommandPolicy::ask)) {
    ++counts.skipped;
    return;
  }
  PcMachine pc(twin, settings);
  twin.attach(pc);
  Pc8086 rm(pc);
  std::string stateError;
  capture_ = [&](Frame& frame) {
    frame.fileInMemory = rm.fileInMemory();
    ImageReadResult read = DocumentImage::read(frame.fileInMemory);
    if (!read.image) {
      if (stateError.empty()) stateError = read.error;
      return;
    }
    frame.state = ViewerState::fromImage(*read.image);
  };
  const std::vector<Frame>& cppFrames = cpp.host.frames();
  const std::vector<Frame>& rmFrames = twin.frames();
  std::vector<std::string> problems;
  rm.load(cpp.image.fileBytes());
  try {
    rm.run();
  } catch (const InputEnded&) {
  } catch (const WatchdogExpired&) {
    problems.push_back("the real-mode viewer made " + std::to_string(pc.callsSinceKeyRequest()) +
                       " service calls without asking for a key");
  } catch (const Pc8086Fault& fault) {
    problems.push_back(std::string("the real-mode viewer faulted: ") + fault.what());
  }
  capture_ = nullptr;
  ++counts.scenarios;
  if (rm.snowStores() > 0)
    problems.push_back("the real-mode viewer stored " + std::to_string(rm.snowStores()) +
                       " cells into the colour adapter's memory while the beam drew (snow), "
                       "the first at " +
                       rm.firstSnow());

  // After each key read; the first one that differs is shown, since all
  // later ones follow from it.
  const std::size_t common = std::min(cppFrames.size(), rmFrames.size());
  for (std::size_t i = 0; i < common && problems.empty(); ++i) {
    const Frame& a = cppFrames[i];
    const Frame& b = rmFrames[i];
    ++counts.screens;
    std::vector<std::string> found = screenDifferences(a.cells, b.cells);
    if (a.cursor != b.cursor)
      found.push_back("cursor: C++ " + std::to_string(a.cursor.row) + "," +
                      std::to_string(a.cursor.column) + ", 8086 " + std::to_string(b.cursor.row) +
                      "," + std::to_string(b.cursor.column));
    if (a.videoMode != b.videoMode || a.activePage != b.activePage)
      found.push_back("video: C++ mode " + std::to_string(a.videoMode) + " page " +
                      std::to_string(a.activePage) + ", 8086 mode " + std::to_string(b.videoMode) +
                      " page " + std::to_string(b.activePage));
    std::vector<std::string> state = stateDifferences(a.state, b.state);
    // The named fields first; what they leave (reserved bytes, the document's
    // description, the text and its LineTable) byte by byte.
    if (state.empty() && stateError.empty())
      state = byteDifferences(imageHolding(cpp.image.fileBytes(), a.state), b.fileInMemory);
    for (std::string& d : state) found.push_back(std::move(d));
    if (a.memoryBlockParagraphs != b.memoryBlockParagraphs)
      found.push_back("memory block kept: C++ " + std::to_string(a.memoryBlockParagraphs) +
                      " paragraphs, 8086 " + std::to_string(b.memoryBlockParagraphs));
    if (a.tick != b.tick)
      found.push_back("clock: C++ " + std::to_string(a.tick) + ", 8086 " + std::to_string(b.tick));
    if (!stateError.empty()) found.push_back("the image in memory no longer reads: " + stateError);
    if (!found.empty()) {
      std::string text = where(i, a) + ":";
      for (const std::string& d : found) text += "\n    " + d;
      problems.push_back(text);
    }
  }
  if (problems.empty() && cppFrames.size() != rmFrames.size())
    problems.push_back("key reads: C++ " + std::to_string(cppFrames.size()) + ", 8086 " +
                       std::to_string(rmFrames.size()));
  if (problems.empty()) {
    ++counts.screens;  // the screen as the run ended
    std::vector<std::string> found = screenDifferences(cellsOf(cpp.machine), cellsOf(pc));
    if (cpp.machine.cursor() != pc.cursor()) found.push_back("cursor differs");
    if (cpp.machine.videoMode() != pc.videoMode() || cpp.machine.activePage() != pc.activePage())
      found.push_back("video mode or page shown differs");
    if (cpp.machine.memoryBlockParagraphs() != pc.memoryBlockParagraphs())
      found.push_back("memory block kept: C++ " +
                      std::to_string(cpp.machine.memoryBlockParagraphs()) + " paragraphs, 8086 " +
                      std::to_string(pc.memoryBlockParagraphs()));
    if (cpp.machine.exitCode() != pc.exitCode())
      found.push_back("exit code: C++ " +
                      (cpp.machine.exitCode() ? std::to_string(*cpp.machine.exitCode()) : "none") +
                      ", 8086 " + (pc.exitCode() ? std::to_string(*pc.exitCode()) : "none"));
    if (!found.empty()) {
      std::string text = "at the end:";
      for (const std::string& d : found) text += "\n    " + d;
      problems.push_back(text);
    }
  }
  // What DOS would have been asked to do with file handles.
  if (const std::string stray = unaskedHandleCall(pc.handleCalls()); !stray.empty())
    problems.push_back("the real-mode viewer made " + stray);
  if (cpp.machine.handleCalls() != pc.handleCalls()) {
    std::string text = "DOS handle calls:";
    for (const auto* side : {&cpp.machine, static_cast<const PcMachine*>(&pc)}) {
      text += side == &cpp.machine ? "\n    C++ " : "\n    8086";
      for (const DosHandleCall& call : side->handleCalls()) text += " " + shown(call);
    }
    problems.push_back(text);
  }
  const auto cppFiles = folderContents(cpp.host.folder());
  const auto rmFiles = folderContents(twin.folder());
  if (cppFiles != rmFiles) {
    std::string text = "the files written differ:";
    for (const auto& [name, bytes] : cppFiles)
      if (!rmFiles.contains(name) || rmFiles.at(name) != bytes)
        text += "\n    " + name + ": C++ " + std::to_string(bytes.size()) + " bytes, 8086 " +
                (rmFiles.contains(name) ? std::to_string(rmFiles.at(name).size()) + " bytes"
                                        : std::string("none"));
    for (const auto& [name, bytes] : rmFiles)
      if (!cppFiles.contains(name))
        text += "\n    " + name + ": C++ none, 8086 " + std::to_string(bytes.size()) + " bytes";
    problems.push_back(text);
  }
  std::vector<ProgramRun> expected = cpp.host.runs;
  if (!reach) std::erase_if(expected, [](const ProgramRun& run) { return run.path.empty(); });
  const std::vector<ProgramRun>& ran = twin.runs;
  const bool sameRuns = std::equal(expected.begin(), expected.end(), ran.begin(), ran.end(),
                                   [](const ProgramRun& x, const ProgramRun& y) {
                                     return x.path == y.path && x.tail == y.tail;
                                   });
  if (!sameRuns) {
    std::string text = "programs run:";
    for (const ProgramRun& r : expected) text += "\n    C++  " + r.path + " " + r.tail;
    for (const ProgramRun& r : ran) text += "\n    8086 " + r.path + " " + r.tail;
    problems.push_back(text);
  }
  if (!problems.empty()) {
    ++counts.differing;
    std::string text = "the real-mode viewer differs from the C++ viewer";
    for (const std::string& p : problems) text += "\n  " + p;
    ADD_FAILURE() << text;
  }
}

}  // namespace tildeshow::test
