#pragma once
// Mirrors the emulated PC's 80x25 text screen and cursor on a terminal, at
// its top-left corner. It remembers what the terminal shows and sends only
// the cells that changed, as one string per frame, appended to a buffer the
// caller keeps from frame to frame. Glyphs and what makes up each style are
// tables made at compile time; each style's sequence and each move is made
// the first time it is needed and only copied after. Every byte reaches the
// terminal as its code page 437 glyph, never as a control character.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/pc_machine.h"

namespace tildeshow {

using ScreenCells = std::array<uint16_t, kScreenRows * kScreenColumns>;

enum class ColourDepth : uint8_t {
  monochrome,  // attributes as a monochrome adapter shows them
  eight,       // ANSI colours 0-7, bright foregrounds in bold
  sixteen,     // ANSI colours 0-15
  direct,      // the exact VGA colours as RGB
};

struct PresenterOptions {
  ColourDepth colours = ColourDepth::sixteen;
  Charset charset = Charset::utf8;  // the glyphs' bytes
  // The SGR parameters the terminal takes, by number: an attribute's part
  // whose parameter it lacks is left out, and a change that would need a
  // missing one is sent whole (from the reset).
  std::bitset<128> sgrParameters = std::bitset<128>().set();
  // Writing the terminal's bottom-right cell does not scroll it.
  bool lastCellWritable = true;
  // Cursor addressing, row and column from 0; empty: ECMA-48 CUP.
  std::function<std::string(int row, int column)> moveTo;
  std::string clearScreen = "\x1b[H\x1b[2J";

  // What else the terminal can do, each left unused while empty or off.
  // Changing only the attributes that differ (SGR parameters 22 to 27, 39, 49).
  bool attributeChanges = false;
  // Short moves: cuf with a count, carriage return, a row down and up
  // (cud1, cuu1).
  std::function<std::string(int columns)> moveRight;
  std::string carriageReturn;
  std::string lineDown;
  std::string lineUp;
  // Erase to the end of the line (el); used only where the terminal erases
  // in the current background (bce).
  std::string eraseToLineEnd;
  // A scroll region (csr) and its moves (ind, ri): a window the machine
  // scrolled is scrolled on the terminal too, and only the new row is sent.
  std::function<std::string(int top, int bottom)> scrollRegion;
  std::string scrollForward;
  std::string scrollReverse;
  // The cursor hidden while a frame longer than kFrameDrawnWhole draws
  // cells (civis), and shown again where the viewer leaves it (cnorm).
  std::string hideCursor;
  std::string showCursor;
};

// The longest frame a terminal is taken to read and draw in one go: the
// kernel passes a write to a pseudo-terminal on in pieces of 2 KiB, so one
// of this size arrives at once, and terminals draw what one read gave them
// before they show their screen again.
inline constexpr std::size_t kFrameDrawnWhole = 1024;

class Presenter {
 public:
  static constexpr uint32_t kEveryRow = (uint32_t{1} << kScreenRows) - 1;

  explicit Presenter(PresenterOptions options);

  // The terminal's size: cells outside it are not sent. A terminal of 24
  // rows shows rows 1 to 24 of the screen.
  void setSize(int rows, int columns);
  int rows() const { return rows_; }
  // The first row of the screen the terminal shows (0 or 1).
  int firstRow() const { return firstRow_; }
  // On a terminal of 24 rows, show rows 0 to 23 (a command's screen, which
  // starts on the top row) or rows 1 to 24 (the document, the default). A
  // change repaints everything with the next frame, unless adopt follows.
  void showTopRow(bool top);
  // The next frame clears the terminal and sends every cell.
  void invalidate() { clearPending_ = true; }
  // The terminal's attributes are no longer known (a program ran).
  void forgetStyle() { currentAttribute_ = kAttributeUnknown; }
  // Takes the terminal as showing these cells and this cursor.
  void adopt(const ScreenCells& cells, CursorPosition cursor);

  // Appends to `out` the bytes that bring the terminal to these cells and
  // cursor; nothing when it shows them already. `scrolls` are the machine's
  // window scrolls since the last frame: the terminal may scroll its rows
  // the same way. `rowsChanged` (bit r for row r) holds at least every row
  // whose cells differ from those last given here or to adopt: the others
  // are not looked at.
  void appendFrame(std::string& out, const ScreenCells& cells, CursorPosition cursor,
                   std::span<const WindowScroll> scrolls = {}, uint32_t rowsChanged = kEveryRow);
  // The same bytes on their own.
  std::string frame(const ScreenCells& cells, CursorPosition cursor,
                    std::span<const WindowScroll> scrolls = {}) {
    std::string out;
    appendFrame(out, cells, cursor, scrolls);
    return out;
  }
  // The bytes that give the terminal back its whole screen as scroll
  // region (before a program runs on it); empty when it has it.
  std::string releaseScrollRegion();

  // The SGR sequence that shows an attribute.
  std::string_view styleOf(uint8_t attribute) const;

  // What an attribute's style is made of at one colour depth, as numbers:
  // made when the program is built.
  struct StyleTable {
    // Its SGR parameters by what they set: foreground, background, bold,
    // underline, reverse, blink; 0 where a kind is not set, the same number
    // for the same parameters.
    std::array<std::array<uint8_t, 6>, 256> partIds;
    std::array<bool, 256> invisible;
  };

 private:
  // A move to a cell and one to the right, as the terminal's capabilities
  // make them; valid until the next call of the same kind.
  std::string_view moveTo(int row, int column) const;
  std::string_view moveRight(int columns) const;
  // The cheapest way from the terminal's cursor to a cell.
  struct Move {
    enum class Kind : uint8_t { absolute, right, down, up } kind;
    std::size_t size;
    std::string_view text;  // the absolute or the rightward move
  };
  Move planMove(int row, int column) const;
  void moveCursor(std::string& out, int row, int column);
  // Makes a move planned from where the cursor stands now.
  void makeMove(std::string& out, const Move& move, int row, int column);
  void setStyle(std::string& out, uint8_t attribute);
  void writeCell(std::string& out, int index, uint16_t cell);
  // Cells from..to-1 of one row and one attribute, one after another.
  void writeRun(std::string& out, const ScreenCells& cells, int from, int to);
  // A blank, or a cell whose attribute shows no glyph.
  bool blankLooking(uint16_t cell) const;
  bool looksShown(int index, uint16_t cell) const;
  // The same glyph in the same style: two blanks alike only where their
  // attributes are sent alike, so a blank cell keeps its own attribute on
  // the terminal as in the machine.
  bool looksAlike(uint16_t shown, uint16_t cell) const;
  // Writing the terminal's bottom-right cell would scroll it.
  bool scrollsWhenWritten(int row, int column) const {
    return row == rows_ - 1 && column == columns_ - 1 && !options_.lastCellWritable;
  }
  void scrollTerminal(std::string& out, const WindowScroll& s, const ScreenCells& cells);
  // Whether scrolling the terminal spares sending enough cells, the new
  // rows coming in as `blank` where that is known.
  bool scrollPays(const WindowScroll& s, const ScreenCells& cells, bool blankKnown,
                  uint16_t blank) const;
  // What the terminal shows, scrolled as it will be.
  void scrollShown(const WindowScroll& s, bool blankKnown, uint16_t blank);
  bool eraseRest(std::string& out, int row, int column, const ScreenCells& cells);
  // A frame's steps. The terminal cleared, when that is pending.
  void clearTerminal(std::string& out);
  // The cells of a screen row that the terminal does not show yet; true
  // when it sent any.
  bool sendRow(std::string& out, const ScreenCells& cells, int screenRow);
  // The cursor brought to a cell of a terminal row, whose first cell is
  // `base` among the screen's cells: by a move, or by writing a short gap
  // again.
  void reachCell(std::string& out, int base, int row, int column);
  // The cursor where the machine has it, unless the terminal shows it there.
  void placeCursor(std::string& out, CursorPosition cursor, bool wrote);

  // The attribute state right after an SGR reset.
  static constexpr int kResetState = 256;
  // The terminal's attribute when it is not known (a program ran).
  static constexpr int kAttributeUnknown = -1;
  // The terminal's cursor row or column when it is not known.
  static constexpr int kPositionUnknown = -1;
  // The bottom of a scroll region that ends at the terminal's last row.
  static constexpr int kBottomIsLastRow = -1;
  // The top of a scroll region that may or may not be the whole screen (a
  // terminal may reset its margins when resized): set again before use.
  static constexpr int kRegionUnknown = -2;
  // An attribute of the 256, neither unknown nor the state after a reset.
  bool attributeKnown() const { return currentAttribute_ >= 0 && currentAttribute_ < kResetState; }

  PresenterOptions options_;
  const StyleTable& table_;
  const std::array<std::array<uint8_t, 6>, 256>& partIds_ = table_.partIds;
  const std::array<bool, 256>& invisible_ = table_.invisible;
  // Each attribute's parts as they are sent, in one number: equal keys,
  // equal SGR sequences; 0: the reset's.
  std::array<uint64_t, 256> sentKey_{};
  bool sameStyle(int a, int b) const { return sentKey_[a] == sentKey_[b]; }
  // The text of parameter kind k (as in partIds) numbered id.
  std::string_view partText(std::size_t k, uint8_t id) const;
  // Kind k numbered id as the terminal gets it: 0 where it lacks the
  // parameter.
  uint8_t sentId(int attribute, std::size_t k) const {
    const uint8_t id = partIds_[attribute][k];
    return id != 0 && partSent_[k][id] ? id : uint8_t{0};
  }
  // Which of each kind's numbers the terminal takes, and whether it takes
  // each kind's end.
  std::array<std::array<bool, 17>, 6> partSent_{};
  std::array<bool, 6> partEndSent_{};
  // It takes SGR at all (its reset).
  bool attributesSent_ = true;
  // Text made once and kept: where in its string it stands (size 0: not
  // made yet). The strings only grow, so nothing is copied to keep it.
  struct MadeText {
    uint16_t offset;
    uint8_t size;
  };
  // Each attribute's SGR sequence, made the first time it is sent: a
  // document uses few of the 256.
  mutable std::array<MadeText, 256> styleAt_{};
  mutable std::string stylesMade_;
  const std::array<GlyphBytes, 256>& glyphs_;
  ScreenCells shown_{};
  std::array<bool, kScreenRows * kScreenColumns> known_{};
  // Rows whose cells the terminal may not show as the last frame gave them
  // (some not known, or moved by a scroll), bit r for row r: looked at in
  // every frame until they are.
  uint32_t unsettled_ = kEveryRow;
  CursorPosition shownCursor_{};
  bool cursorKnown_ = false;
  bool clearPending_ = true;
  int currentAttribute_ = kAttributeUnknown;
  // The terminal's moves to each cell, as made from its description: each
  // the first time it is needed.
  mutable std::array<MadeText, kScreenRows * kScreenColumns> moveAt_{};
  mutable std::string movesMade_;
  mutable std::array<std::string, kScreenColumns + 1> rightCache_;
  // A move the caches do not hold.
  mutable std::string moveScratch_;
  mutable std::string rightScratch_;
  int terminalRowOf(int screenRow) const { return std::max(screenRow - firstRow_, 0); }

  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int firstRow_ = 0;
  bool topRowWanted_ = false;
  int termRow_ = kPositionUnknown;  // where the terminal's cursor stands
  int termColumn_ = kPositionUnknown;
  // The terminal's scroll region; the whole screen until we set another.
  int regionTop_ = 0;
  int regionBottom_ = kBottomIsLastRow;
};

}  // namespace tildeshow
