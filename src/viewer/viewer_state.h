#pragma once
// The one record of the viewer's mutable state. Fields are named and sized as
// the image stores them, and take their initial values from the image.

#include <array>
#include <cstdint>

#include "image/document_image.h"
#include "image/image_layout.h"
#include "platform/pc_services.h"
#include "viewer/field_buffer.h"

namespace tildeshow {

// The viewer never loops without a way out. Since it last read a key at which
// the user can leave (the key loop, a "~/W" wait, where Esc quits, or a key
// check of an auto-scroll run, which any key stops) it remembers the last 8
// markup transitions carried out (the text position of the markup and the view
// at that moment) and how many there were; a repeated one, or any after 1,024,
// is not carried out. The continue message after a command does not count,
// though Esc quits there too: a command on the page going home shows runs
// once, not once a key.
struct MarkupCycleGuard {
  static constexpr int kRemembered = 8;
  static constexpr uint16_t kLimit = 1024;
  struct Transition {
    uint16_t position = 0;
    int16_t topLine = 0;
    int16_t columnOffset = 0;
  };
  std::array<Transition, kRemembered> remembered{};
  uint8_t count = 0;         // pairs held, up to 8
  uint8_t next = 0;          // where the next pair goes
  uint16_t transitions = 0;  // carried out since the last key

  // True: carry the transition out (and remember it). False: act as if the
  // markup were an unrecognised command.
  bool admit(uint16_t position, int16_t topLine, int16_t columnOffset);
  // A key read where the user has a way out forgets everything.
  void forget();
};

struct ViewerState {
  // Settings block.
  uint16_t videoSegment = 0;
  uint16_t statusPort = 0;
  uint16_t videoOffset = 0;
  // The values are the layout's: kNoScrollRequest, kScrollRequestForward,
  // kScrollRequestBackward, kScrollRequestToTop.
  uint8_t scrollRequest = 0;
  uint8_t quitRequested = 0;   // kFlagClear or kFlagSet
  uint8_t textHidden = 0;      // kFlagClear or kFlagSet
  uint8_t pendingLabel = 0;    // 0 or the label character
  uint8_t keysRestricted = 0;  // kFlagClear or kKeysRestrictedSet
  uint8_t directVideo = 0;     // kSwitchOn: output goes straight to video memory

  // State bytes that the image keeps among its code.
  uint8_t scrollDirection = 0;  // 0 forward, 1 backward
  uint8_t insertMode = 0;       // kSwitchOn: typing inserts

  // Data area.
  std::array<uint8_t, layout::kWriteMessage.size> writeMessage{};
  FieldBuffer<layout::kFileNameLength> fileNameField;
  uint8_t textAttribute = 0;
  std::array<uint8_t, layout::kStatusBuffer.size> statusBuffer{};
  std::array<uint8_t, layout::kKeyTableEntries> keyTable{};
  std::array<uint8_t, layout::kTitleBuffer.size> titleBuffer{};
  uint16_t searchLength = 0;
  FieldBuffer<layout::kSearchFieldLength> searchField;
  std::array<uint8_t, layout::kLineNumberPrompt.size> lineNumberPrompt{};  // with its NUL
  FieldBuffer<layout::kLineNumberLength> lineNumberField;
  std::array<uint8_t, layout::kStringPrompt.size> stringPrompt{};  // with its NUL
  int16_t topLine = 0;
  int16_t columnOffset = 0;
  uint16_t drawRow = 0;
  uint16_t savedStackSegment = 0;
  uint16_t savedStackPointer = 0;
  std::array<uint8_t, layout::kCommandTailBytes> commandTail{};  // count byte, then the text
  ExecParameterBlock execParameterBlock{};

  // Messages.
  std::array<uint8_t, layout::kContinueMessage.size> continueMessage{};
  std::array<uint8_t, layout::kVideoModeMessage.size> videoModeMessage{};

  // Not stored in the image: they live only while the viewer runs.
  uint16_t tickMask = 0xFFF8;
  MarkupCycleGuard cycleGuard;

  // Every field from the values stored in the image.
  static ViewerState fromImage(const DocumentImage& image);
};

}  // namespace tildeshow
