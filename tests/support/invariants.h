#pragma once
// What must hold whenever the viewer asks for a key, whatever document and
// keys it was given: the property tests and the fuzzers check the same set.

#include <string>
#include <vector>

#include "image/document_image.h"
#include "platform/pc_machine.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {

// The first DOS write or close of a handle that no create or open gave
// (still open), described ("a write of 120 bytes to handle 2, standard
// error"); empty when there is none. DOS's own handles 0 to 4 are never
// given: a write there sends the document to the screen or the printer.
std::string unaskedHandleCall(const std::vector<DosHandleCall>& calls);

class ViewerInvariants {
 public:
  // A field keeps its form: one the image holds well formed stays so (an
  // image may hold a malformed one; the viewer checks none of its fields).
  // So does the column offset: one stored below 0 is the image's own.
  ViewerInvariants(const DocumentImage& doc, const ViewerState& start);

  // Every field was well formed, and the column offset not below 0, at the
  // start (as the writer makes them).
  bool soundAtStart() const;

  // The first invariant the state and cursor at a key read break, or empty:
  // topLine and columnOffset not below 0, each field in its form, the cursor
  // on the screen.
  std::string brokenAtKeyRead(const ViewerState& state, CursorPosition cursor) const;
  // The first invariant of the run so far it breaks, or empty: no read
  // outside the image, no store outside the page shown, no use of a handle
  // that no create or open gave.
  std::string brokenSoFar(const PcMachine& machine) const;

 private:
  const DocumentImage& doc_;
  bool columnOffsetSound_;
  bool searchFieldFormed_;
  bool lineNumberFieldFormed_;
  bool fileNameFieldFormed_;
};

}  // namespace tildeshow::test
