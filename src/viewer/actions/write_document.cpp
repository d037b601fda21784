// Writing the document: the whole text as stored, to the file or printer
// device the user names at the prompt. Nothing is reported; every way out
// redraws the page.

#include "viewer/actions/actions.h"
#include "viewer/output/output.h"
#include "viewer/prompts/prompts.h"

namespace tildeshow {

namespace {
constexpr uint8_t kReadWrite = 2;
}  // namespace

Next writeDocument(Viewer& v) {
  clearWindowAndTitle(v);
  // Straight through the BIOS, so the cursor moves in both output modes.
  v.pc.setCursorPosition(layout::kWriteMessageRow, 0);
  v.pc.displayString(v.state.writeMessage);

  auto& field = v.state.fileNameField;
  if (lineEditor(v, field.raw()) != EditResult::enter) return Next::fullRedraw;

  // The characters and the terminator: DOS takes the name up to its NUL.
  const std::span<const uint8_t> name = field.raw().subspan(1);
  std::optional<uint16_t> handle = v.pc.createFile(name);
  if (!handle) handle = v.pc.openFile(name, kReadWrite);
  if (!handle) return Next::fullRedraw;

  v.pc.writeHandle(*handle, v.doc.text());
  v.pc.closeHandle(*handle);
  return Next::fullRedraw;
}

}  // namespace tildeshow
