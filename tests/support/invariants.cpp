#include "support/invariants.h"

namespace tildeshow::test {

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
  if (machine.strayVideoStores() != 0) return "store outside video memory";
  return {};
}

}  // namespace tildeshow::test
