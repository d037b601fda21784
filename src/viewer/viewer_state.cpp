/*
 * Builds the viewer's starting state by copying bytes and 16-bit words out of a document image at
 * the addresses the layout names. Single values are read directly, while arrays and field buffers
 * go through the copyFrom overloads, which take their length from the destination's type. The
 * image is only read, and the result holds its own copies.
 */
#include "viewer/viewer_state.h"

namespace tildeshow {

namespace L = layout;

namespace {

template <std::size_t N>
void copyFrom(const DocumentImage& image, uint16_t address, std::array<uint8_t, N>& to) {
  // The index is a size_t, so the cast brings the sum back to a 16-bit address.
  for (std::size_t i = 0; i < N; ++i) to[i] = image.at(static_cast<uint16_t>(address + i));
}

// A FieldBuffer's maximum-length byte, its characters and terminator, as stored.
template <std::size_t N>
void copyFrom(const DocumentImage& image, uint16_t address, FieldBuffer<N>& to) {
  copyFrom(image, address, to.bytes);
}

}  // namespace

ViewerState ViewerState::fromImage(const DocumentImage& image) {
  // tickMask and cycleGuard are not assigned below and keep the defaults from their declarations.
  ViewerState s;
  s.videoSegment = image.word(L::kVideoSegment);
  s.statusPort = image.word(L::kStatusPort);
  s.videoOffset = image.word(L::kVideoOffset);
  s.scrollRequest = image.at(L::kScrollRequest);
  s.quitRequested = image.at(L::kQuitRequested);
  s.textHidden = image.at(L::kTextHidden);
  s.pendingLabel = image.at(L::kPendingLabel);
  s.keysRestricted = image.at(L::kKeysRestricted);
  s.directVideo = image.at(L::kDirectVideo);

  s.scrollDirection = image.at(L::kScrollDirection);
  s.insertMode = image.at(L::kInsertMode);

  // Resizing a field in the header also changes how many bytes are read here.
  copyFrom(image, L::kWriteMessage.address, s.writeMessage);
  copyFrom(image, L::kFileNameField, s.fileNameField);
  s.textAttribute = image.at(L::kTextAttribute);
  copyFrom(image, L::kStatusBuffer.address, s.statusBuffer);
  copyFrom(image, L::kKeyTable.address, s.keyTable);
  copyFrom(image, L::kTitleBuffer.address, s.titleBuffer);
  s.searchLength = image.word(L::kSearchLength);
  copyFrom(image, L::kSearchField, s.searchField);
  copyFrom(image, L::kLineNumberPrompt.address, s.lineNumberPrompt);
  copyFrom(image, L::kLineNumberField, s.lineNumberField);
  copyFrom(image, L::kStringPrompt.address, s.stringPrompt);
  // The word is reinterpreted as signed: a stored 0xFFFF becomes -1, not 65535.
  s.topLine = static_cast<int16_t>(image.word(L::kTopLine));
  s.columnOffset = static_cast<int16_t>(image.word(L::kColumnOffset));
  s.drawRow = image.word(L::kDrawRow);
  s.savedStackSegment = image.word(L::kSavedStackSegment);
  s.savedStackPointer = image.word(L::kSavedStackPointer);
  copyFrom(image, L::kCommandTail, s.commandTail);
  // Initialised by position from seven words, so their order must match the struct's members.
  s.execParameterBlock = ExecParameterBlock{
      image.word(L::kExecEnvironmentSegmentAt), image.word(L::kExecCommandTailOffsetAt),
      image.word(L::kExecCommandTailSegmentAt), image.word(L::kExecFirstFcbOffsetAt),
      image.word(L::kExecFirstFcbSegmentAt),    image.word(L::kExecSecondFcbOffsetAt),
      image.word(L::kExecSecondFcbSegmentAt)};

  copyFrom(image, L::kContinueMessage.address, s.continueMessage);
  copyFrom(image, L::kVideoModeMessage.address, s.videoModeMessage);
  return s;
}

}  // namespace tildeshow
