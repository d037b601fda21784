// The line editor behind every prompt. It reaches the screen only through the
// BIOS video services, never through the OutputLayer, so a field looks the
// same whether directVideo is set or not.

#include "platform/scan_codes.h"
#include "viewer/prompts/prompts.h"

namespace tildeshow {

namespace {

using layout::kFieldEmptyAttribute;  // empty cells and a just-typed character
using layout::kFieldTextAttribute;   // characters drawn from the buffer
using layout::kStatusRow;

// The characters a field takes: 0x1C to 0x7F (0x80 and up cannot be typed).
constexpr uint8_t kFirstTextChar = 0x1C;
constexpr uint8_t kLastTextChar = bytes::kDelete;

constexpr bool is(const KeyEvent& key, PcKey k) {
  return key.scanCode == scanOf(k);
}

// One call of the editor: the field, where it starts on the screen and the
// position under the cursor. The cursor always stands at fieldStart +
// cursorIndex.
class Edit {
 public:
  Edit(Viewer& v, std::span<uint8_t> field)
      : v_(v), field_(field), maxLength_(field[0]), fieldStart_(v.pc.readCursorPosition()) {}

  EditResult run() {
    drawField(v_, field_);
    cursorIndex_ = 0;
    for (;;) {
      const KeyEvent key = v_.pc.readKey();
      // Scan codes come before characters, so the keypad's editing keys act
      // as such also when Num Lock makes them give digits.
      if (key.charCode == bytes::kEsc) {
        clearField(field_);
        return EditResult::esc;
      }
      if (key.charCode == bytes::kCarriageReturn) return EditResult::enter;
      if (is(key, PcKey::del)) {
        deleteUnderCursor();
      } else if (is(key, PcKey::left)) {
        moveLeft();
      } else if (is(key, PcKey::right)) {
        moveRight();
      } else if (is(key, PcKey::ins)) {
        v_.state.insertMode ^= layout::kSwitchOn;
      } else if (is(key, PcKey::home) || is(key, PcKey::end)) {
        startAgain();
      } else if (key.charCode == bytes::kBackspace) {
        backspace();
      } else if (cursorIndex_ == maxLength_) {
        // A full field takes no more characters.
      } else if (key.charCode < kFirstTextChar || key.charCode > kLastTextChar) {
        // Not a text character.
      } else {
        type(key.charCode);
      }
    }
  }

 private:
  uint8_t& at(int position) { return field_[1 + position]; }

  void placeCursor() {
    v_.pc.setCursorPosition(fieldStart_.row,
                            static_cast<uint8_t>(fieldStart_.column + cursorIndex_));
  }

  // The whole field again in 0x70, and the cursor back on its cell.
  void redraw() {
    v_.pc.setCursorPosition(fieldStart_.row, fieldStart_.column);
    drawField(v_, field_);
    placeCursor();
  }

  void type(uint8_t character) {
    if (v_.state.insertMode == layout::kSwitchOn) {
      // The character at the last position falls off.
      for (int i = maxLength_ - 1; i > cursorIndex_; --i) at(i) = at(i - 1);
      redraw();
    }
    at(cursorIndex_) = character;
    v_.pc.writeCharAndAttribute(character, kFieldEmptyAttribute, 1);
    ++cursorIndex_;
    placeCursor();
  }

  // Pulls everything after the cursor, the terminator included, one place to
  // the left, so the last character position receives NUL.
  void deleteUnderCursor() {
    for (int i = cursorIndex_; i < maxLength_; ++i) at(i) = at(i + 1);
    redraw();
  }

  void backspace() {
    if (cursorIndex_ == 0) return;
    --cursorIndex_;
    placeCursor();
    deleteUnderCursor();
  }

  // At the end of the text, a space before the cursor is dropped, so moving
  // left over trailing spaces removes them one by one.
  void moveLeft() {
    if (cursorIndex_ == 0) return;
    if (at(cursorIndex_) == 0 && at(cursorIndex_ - 1) == bytes::kSpace) at(cursorIndex_ - 1) = 0;
    --cursorIndex_;
    placeCursor();
  }

  // At the end of the text, the text grows by a space: the cursor is never
  // separated from the text by NUL positions.
  void moveRight() {
    if (cursorIndex_ >= maxLength_) return;
    if (at(cursorIndex_) == 0) at(cursorIndex_) = bytes::kSpace;
    ++cursorIndex_;
    placeCursor();
  }

  void startAgain() {
    clearField(field_);
    cursorIndex_ = 0;
    v_.pc.setCursorPosition(fieldStart_.row, fieldStart_.column);
    drawField(v_, field_);
  }

  Viewer& v_;
  std::span<uint8_t> field_;
  int maxLength_;
  CursorPosition fieldStart_;
  int cursorIndex_ = 0;
};

}  // namespace

EditResult lineEditor(Viewer& v, std::span<uint8_t> field) {
  return Edit(v, field).run();
}

EditResult openPrompt(Viewer& v, std::span<const uint8_t> prompt, uint8_t fieldColumn,
                      std::span<uint8_t> field) {
  v.pc.setCursorPosition(kStatusRow, 0);
  for (uint8_t b : prompt) {
    if (b == bytes::kNul) break;
    v.pc.teletypeOutput(b);
  }
  v.pc.setCursorPosition(kStatusRow, fieldColumn);
  return lineEditor(v, field);
}

void drawField(Viewer& v, std::span<const uint8_t> field) {
  const uint8_t maxLength = field[0];
  const CursorPosition first = v.pc.readCursorPosition();
  v.pc.writeCharAndAttribute(bytes::kSpace, kFieldEmptyAttribute, maxLength);
  for (int i = 0; i < maxLength; ++i) {
    const uint8_t c = field[1 + i];
    if (c == bytes::kNul || c == bytes::kCarriageReturn) break;
    v.pc.setCursorPosition(first.row, static_cast<uint8_t>(first.column + i));
    v.pc.writeCharAndAttribute(c, kFieldTextAttribute, 1);
  }
  v.pc.setCursorPosition(first.row, first.column);
}

void clearField(std::span<uint8_t> field) {
  const uint8_t maxLength = field[0];
  for (int i = 0; i < maxLength; ++i) field[1 + i] = 0;
}

}  // namespace tildeshow
