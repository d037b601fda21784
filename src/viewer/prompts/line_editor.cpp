// The line editor behind every prompt. It reaches the screen only through the
// BIOS video services, never through the OutputLayer, so a field looks the
// same whether directVideo is set or not.

#include "viewer/prompts/prompts.h"

namespace tildeshow {

namespace {

constexpr uint8_t kEmptyCellAttribute = 0x71;  // empty cells and a just-typed character
constexpr uint8_t kTextAttribute = 0x70;       // characters drawn from the buffer

constexpr uint8_t kEscChar = 0x1B;
constexpr uint8_t kEnterChar = 0x0D;
constexpr uint8_t kBackspaceChar = 0x08;
constexpr uint8_t kDelScan = 0x53;
constexpr uint8_t kLeftScan = 0x4B;
constexpr uint8_t kRightScan = 0x4D;
constexpr uint8_t kInsScan = 0x52;
constexpr uint8_t kHomeScan = 0x47;
constexpr uint8_t kEndScan = 0x4F;
constexpr uint8_t kFirstTextChar = 0x1C;
constexpr uint8_t kLastTextChar = 0x7F;

// One call of the editor: the field, where it starts on the screen and the
// position under the cursor. The cursor always stands at fieldStart +
// cursorIndex.
class Edit {
 public:
  Edit(Viewer& v, std::span<uint8_t> field)
      : v_(v), field_(field), maxLength_(field[0]), fieldStart_(v.pc.readCursorPosition()) {}

  uint8_t run() {
    drawField(v_, field_);
    cursorIndex_ = 0;
    for (;;) {
      const KeyEvent key = v_.pc.readKey();
      // Scan codes come before characters, so the keypad's editing keys act
      // as such also when Num Lock makes them give digits.
      if (key.charCode == kEscChar) {
        clearField(field_);
        return kEscChar;
      }
      if (key.charCode == kEnterChar) return kEnterChar;
      if (key.scanCode == kDelScan) {
        deleteUnderCursor();
      } else if (key.scanCode == kLeftScan) {
        moveLeft();
      } else if (key.scanCode == kRightScan) {
        moveRight();
      } else if (key.scanCode == kInsScan) {
        v_.state.insertMode ^= 1;
      } else if (key.scanCode == kHomeScan || key.scanCode == kEndScan) {
        startAgain();
      } else if (key.charCode == kBackspaceChar) {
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
    if (v_.state.insertMode == 1) {
      // The character at the last position falls off.
      for (int i = maxLength_ - 1; i > cursorIndex_; --i) at(i) = at(i - 1);
      redraw();
    }
    at(cursorIndex_) = character;
    v_.pc.writeCharAndAttribute(character, kEmptyCellAttribute, 1);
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
    if (at(cursorIndex_) == 0 && at(cursorIndex_ - 1) == ' ') at(cursorIndex_ - 1) = 0;
    --cursorIndex_;
    placeCursor();
  }

  // At the end of the text, the text grows by a space: the cursor is never
  // separated from the text by NUL positions.
  void moveRight() {
    if (cursorIndex_ >= maxLength_) return;
    if (at(cursorIndex_) == 0) at(cursorIndex_) = ' ';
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

uint8_t lineEditor(Viewer& v, std::span<uint8_t> field) {
  return Edit(v, field).run();
}

void drawField(Viewer& v, std::span<const uint8_t> field) {
  const uint8_t maxLength = field[0];
  const CursorPosition first = v.pc.readCursorPosition();
  v.pc.writeCharAndAttribute(' ', kEmptyCellAttribute, maxLength);
  for (int i = 0; i < maxLength; ++i) {
    const uint8_t c = field[1 + i];
    if (c == 0 || c == 0x0D) break;
    v.pc.setCursorPosition(first.row, static_cast<uint8_t>(first.column + i));
    v.pc.writeCharAndAttribute(c, kTextAttribute, 1);
  }
  v.pc.setCursorPosition(first.row, first.column);
}

void clearField(std::span<uint8_t> field) {
  const uint8_t maxLength = field[0];
  for (int i = 0; i < maxLength; ++i) field[1 + i] = 0;
}

}  // namespace tildeshow
