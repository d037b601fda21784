#include "support/invariants.h"

#include <set>

namespace tildeshow::test {

std::string unaskedHandleCall(const std::vector<DosHandleCall>& calls) {
  static constexpr const char* kStandardHandles[] = {"standard input", "standard output",
                                                     "standard error", "AUX", "PRN"};
  std::set<uint16_t> open;
  for (const DosHandleCall& call : calls) {
    if (!call.handle) continue;
    const uint16_t handle = *call.handle;
    switch (call.function) {
      case DosHandleCall::create:
      case DosHandleCall::open:
        open.insert(handle);
        continue;
      case DosHandleCall::close:
        if (open.erase(handle) != 0) continue;
        break;
      case DosHandleCall::write:
        if (open.contains(handle)) continue;
        break;
    }
    std::string what = call.function == DosHandleCall::write
                           ? "a write of " + std::to_string(call.bytes) + " bytes to handle "
                           : std::string("a close of handle ");
    what += std::to_string(handle);
    if (handle < std::size(kStandardHandles)) what += std::string(", ") + kStandardHandles[handle];
    return what + ", which no create or open gave";
  }
  return {};
}

ViewerInvariants::ViewerInvariants(const DocumentImage& doc, const ViewerState& start)
    : doc_(doc),
      columnOffsetSound_(start.columnOffset >= 0),
      searchFieldFormed_(start.searchField.wellFormed()),
      lineNumberFieldFormed_(start.lineNumberField.wellFormed()),
      fileNameFieldFormed_(start.fileNameField.wellFormed()) {}

bool ViewerInvariants::soundAtStart() const {
  return columnOffsetSound_ && searchFieldFormed_ && lineNumberFieldFormed_ && fileNameFieldFormed_;
}

std::string ViewerInvariants::brokenAtKeyRead(const ViewerState& state,
                                              CursorPosition cursor) const {
  if (state.topLine < 0) return "topLine below 0";
  if (columnOffsetSound_ && state.columnOffset < 0) return "columnOffset below 0";
  if (searchFieldFormed_ && !state.searchField.wellFormed()) return "searchField form";
  if (lineNumberFieldFormed_ && !state.lineNumberField.wellFormed()) return "lineNumberField form";
  if (fileNameFieldFormed_ && !state.fileNameField.wellFormed()) return "fileNameField form";
  if (cursor.row >= kScreenRows || cursor.column >= kScreenColumns) return "cursor off the screen";
  return {};
}

std::string ViewerInvariants::brokenSoFar(const PcMachine& machine) const {
  if (doc_.strayReads() != 0) return "read outside the image";
  if (machine.strayVideoStores() != 0) return "store outside the page shown";
  if (std::string stray = unaskedHandleCall(machine.handleCalls()); !stray.empty()) return stray;
  return {};
}

}  // namespace tildeshow::test
