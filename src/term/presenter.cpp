/*
 * Turns 80x25 cells of character and attribute into the escape sequences that bring a terminal up
 * to date. The constructor works out, for each of the 256 attributes and bytes, the style, the
 * look of a blank and the glyph text; frame() then compares the wanted cells with shown_ and
 * known_, tries scrolling first, and sends what still differs by way of moveCursor, setStyle,
 * eraseRest and writeCell. These share a model of the terminal: its cursor, current attribute and
 * scroll region, with negative values for what is unknown. Bytes returned by frame() or
 * releaseScrollRegion() must reach the terminal in order, since the model is updated as they are
 * made.
 */
#include "term/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace tildeshow {
namespace {

// ASCII stand-ins for the glyphs, for terminals whose character set is not UTF-8.
constexpr char kAsciiGlyphs[] =
    " oov+++**oomfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOdafen=+><()/~o..vn2# ";
// 256 glyphs and the terminating NUL: a character lost or added in a row would shift the glyph of
// every byte after it.
static_assert(sizeof(kAsciiGlyphs) == 256 + 1);
static_assert([] {
  for (int i = 0; i < 256; ++i)
    if (kAsciiGlyphs[i] < 0x20 || kAsciiGlyphs[i] > 0x7E) return false;
  return true;
}());

// The VGA palette, and the ANSI colour number of each PC colour 0-7.
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round: PC blue 1 becomes 4, PC
// red 4 becomes 1, and green 2 stays.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Decimal red, green and blue from 0xRRGGBB: 0xAA5500 gives "170;85;0".
std::string rgb(uint32_t c) {
  return std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
         std::to_string(c & 0xFF);
}

// Encodes in one to three bytes, so c must lie below 0x10000. For example 0xE9 takes the second
// branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The SGR parameters of an attribute, after the reset "0", by what they set
// (foreground, background, bold, underline, reverse, blink).
std::array<std::string, 6> partsOf(uint8_t attribute, ColourDepth depth, bool& invisible) {
  // Bit 7 is blink, which leaves three bits of background: 0x9E is foreground 14 on background 1,
  // blinking.
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const bool blink = attribute & 0x80;
  std::array<std::string, 6> p;
  invisible = false;
  switch (depth) {
    case ColourDepth::monochrome:
      // A monochrome adapter: black on black is invisible, 0x70 reverse,
      // foreground 1 underlined, anything else normal; bit 3 bright.
      if ((attribute & 0x77) == 0x00) {
        // The mask leaves out the bright and blink bits, so 0x08, 0x80 and 0x88 are invisible too.
        // Returning here leaves every part empty: the style is a plain reset, and writeCell puts a
        // space for the glyph.
        invisible = true;
        return p;
      }
      if (attribute & 0x08) p[2] = "1";
      if ((attribute & 0x77) == 0x70) {
        p[4] = "7";
      } else if ((attribute & 0x07) == 0x01) {
        p[3] = "4";
      }
      break;
    case ColourDepth::eight:
      // Eight colours have no bright half, so bold carries it: 0x1C becomes "1", "31" and "44".
      if (fg >= 8) p[2] = "1";
      p[0] = std::to_string(30 + kAnsiOfPc[fg & 7]);
      p[1] = std::to_string(40 + kAnsiOfPc[bg]);
      break;
    case ColourDepth::sixteen:
      // Bright foregrounds have their own range from 90: foreground 12 is 90 + 1 = 91, where
      // foreground 4 is 31.
      p[0] = std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
      p[1] = std::to_string(40 + kAnsiOfPc[bg]);
      break;
    case ColourDepth::direct:
      p[0] = "38;2;" + rgb(kVgaRgb[fg]);
      p[1] = "48;2;" + rgb(kVgaRgb[bg]);
      break;
  }
  if (blink) p[5] = "5";
  return p;
}

// The parameters that turn each kind of attribute off again.
constexpr std::array<const char*, 6> kPartOff = {"39", "49", "22", "24", "27", "25"};
// The attribute state right after an SGR reset.
constexpr int kResetState = 256;

}  // namespace

std::string glyphText(uint8_t byte, bool utf8) {
  if (!utf8) return std::string(1, kAsciiGlyphs[byte]);
  std::string s;
  appendUtf8(s, kCp437Glyphs[byte]);
  return s;
}

// Writes over the start of the screen's bottom row in black on light grey: text longer than
// kHelpAreaCells is cut, and shorter text is padded with spaces so that nothing of the old row
// shows through.
void overlayNotice(ScreenCells& cells, std::string_view text) {
  constexpr uint16_t kStatusColours = 0x70 << 8;
  uint16_t* row = cells.data() + (kScreenRows - 1) * kScreenColumns;
  for (int c = 0; c < kHelpAreaCells; ++c)
    row[c] = kStatusColours | static_cast<uint8_t>(c < static_cast<int>(text.size())
                                                       ? text[static_cast<std::size_t>(c)]
                                                       : ' ');
}

Presenter::Presenter(PresenterOptions options) : options_(std::move(options)) {
  for (int a = 0; a < 256; ++a) {
    bool invisible = false;
    parts_[a] = partsOf(static_cast<uint8_t>(a), options_.colours, invisible);
    // Each full style starts with the reset, so it gives the same result whatever was set before.
    // With sixteen colours 0x1E becomes "\x1b[0;93;44m".
    std::string p = "0";
    for (const int k : {2, 4, 3, 0, 1, 5})
      if (!parts_[a][k].empty()) p += ";" + parts_[a][k];
    styles_[a] = "\x1b[" + p + "m";
    invisible_[a] = invisible;
    // A blank shows its background, unless it is underlined or reversed.
    const bool marked = !parts_[a][3].empty() || !parts_[a][4].empty();
    // 1000 + a is a look no other attribute has, so a marked blank matches blanks of its own
    // attribute alone. Values below 1000 are backgrounds that a plain space or an erase can
    // reproduce; sameBlank and eraseRest test for that limit.
    blankLook_[a] = marked                                                     ? 1000 + a
                    : options_.colours == ColourDepth::monochrome || invisible ? 0
                                                                               : (a >> 4) & 7;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string g = glyphText(static_cast<uint8_t>(b), options_.utf8);
    std::copy(g.begin(), g.end(), glyphs_[b].begin());
  }
}

// The value -2 means the margins are unknown: moveCursor then avoids line downs, scrollTerminal
// sets the margins anew, and a clearing frame restores them first.
void Presenter::setSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // A terminal may or may not reset its margins when resized.
  if (options_.scrollRegion) regionTop_ = -2;
}

// Sends nothing and cancels a pending clear. The cells and cursor are taken on trust as shown, but
// style and working position become unknown, so the next output starts with a full style and an
// absolute move.
void Presenter::adopt(const ScreenCells& cells, CursorPosition cursor) {
  shown_ = cells;
  known_.fill(true);
  shownCursor_ = cursor;
  cursorKnown_ = true;
  clearPending_ = false;
  currentAttribute_ = -1;
  termRow_ = termColumn_ = -1;
}

// The reference may point to the shared scratch string, which the next uncached call overwrites;
// use or copy it before then.
const std::string& Presenter::moveRight(int columns) const {
  // Expanding a capability is slow next to a frame: each is made once.
  if (columns >= 0 && columns < static_cast<int>(rightCache_.size())) {
    std::string& cached = rightCache_[static_cast<std::size_t>(columns)];
    if (cached.empty()) cached = options_.moveRight(columns);
    return cached;
  }
  static thread_local std::string scratch;
  scratch = options_.moveRight(columns);
  return scratch;
}

// Rows and columns count from 0 here, but the built-in sequence counts from 1: the top-left cell
// is "\x1b[1;1H".
std::string Presenter::moveTo(int row, int column) const {
  if (options_.moveTo) {
    if (row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns) {
      std::string& cached = moveCache_[static_cast<std::size_t>(row * kScreenColumns + column)];
      if (cached.empty()) cached = options_.moveTo(row, column);
      return cached;
    }
    return options_.moveTo(row, column);
  }
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

namespace {
bool blankByte(uint8_t c) {
  return c == ' ' || c == 0x00;
}
}  // namespace

// Builds each move that is possible from the known position and sends the shortest. The absolute
// move is the starting choice because it needs no known position, and it also wins ties.
void Presenter::moveCursor(std::string& out, int row, int column) {
  if (termRow_ == row && termColumn_ == column) return;
  std::string best = moveTo(row, column);
  if (options_.moveRight && termRow_ == row && termColumn_ >= 0 && column > termColumn_) {
    const std::string& right = moveRight(column - termColumn_);
    if (!right.empty() && right.size() < best.size()) best = right;
  }
  // Down a row or two from a known row, by carriage return and line downs,
  // as long as none of them is on the scroll region's bottom row (it would
  // scroll).
  const int down = row - termRow_;
  const int bottom = regionTop_ < 0 || regionBottom_ < 0 ? rows_ - 1 : regionBottom_;
  // The carriage return fixes the column, so this works even when termColumn_ is unknown, as after
  // writing the last column. With down 0 it is a way back to the left on the same row. With the
  // region's bottom at row 10, a move from 9 to 11 is refused, because the line down at row 10
  // would scroll.
  if (!options_.carriageReturn.empty() && !options_.lineDown.empty() && termRow_ >= 0 &&
      down >= 0 && down <= 2 && (column == 0 || options_.moveRight) &&
      !(termRow_ <= bottom && bottom < row) && regionTop_ != -2) {
    std::string s = options_.carriageReturn;
    for (int i = 0; i < down; ++i) s += options_.lineDown;
    if (column > 0) s += moveRight(column);
    if (s.size() < best.size()) best = std::move(s);
  }
  // Up a row or two: cuu1 never scrolls.
  if (!options_.carriageReturn.empty() && !options_.lineUp.empty() && termRow_ >= 0 && down < 0 &&
      down >= -2 && (column == 0 || options_.moveRight)) {
    std::string s = options_.carriageReturn;
    for (int i = 0; i < -down; ++i) s += options_.lineUp;
    if (column > 0) s += moveRight(column);
    if (s.size() < best.size()) best = std::move(s);
  }
  out += best;
  termRow_ = row;
  termColumn_ = column;
}

// Measures a move by making it into a scratch string, then puts back the two position fields
// moveCursor changes. The result is 0 when the cursor is already there.
std::size_t Presenter::moveBytes(int row, int column) const {
  std::string scratch;
  Presenter& self = const_cast<Presenter&>(*this);
  const int r = termRow_, c = termColumn_;
  self.moveCursor(scratch, row, column);
  self.termRow_ = r;
  self.termColumn_ = c;
  return scratch.size();
}

// Sends nothing if the current style already gives the same sequence, otherwise the shorter of a
// change and the full style. kResetState is 256, one past the attributes, so it must be ruled out
// before currentAttribute_ is used as an index.
void Presenter::setStyle(std::string& out, uint8_t attribute) {
  if (currentAttribute_ == attribute) return;
  const std::string& full = styles_[attribute];
  const bool reset = currentAttribute_ == kResetState;
  if ((reset && full == "\x1b[0m") ||
      (currentAttribute_ >= 0 && !reset && styles_[currentAttribute_] == full)) {
    currentAttribute_ = attribute;
    return;
  }
  // A change is possible only from a known state. With sixteen colours, 0x1E to 0x1F differs in
  // the foreground alone: "\x1b[97m" replaces "\x1b[0;97;44m".
  if (options_.attributeChanges && currentAttribute_ >= 0) {
    static const std::array<std::string, 6> kNone{};
    const auto& from = reset ? kNone : parts_[currentAttribute_];
    const auto& to = parts_[attribute];
    std::string change = "\x1b[";
    for (std::size_t k = 0; k < to.size(); ++k) {
      // At least one part differs here, as equal styles returned above. That matters because a
      // change without parameters, "\x1b[m", would be a reset.
      if (to[k] == from[k]) continue;
      if (change.size() > 2) change += ';';
      change += to[k].empty() ? kPartOff[k] : to[k];
    }
    change += 'm';
    if (change.size() < full.size()) {
      out += change;
      currentAttribute_ = attribute;
      return;
    }
  }
  out += full;
  currentAttribute_ = attribute;
}

// The cursor must already stand on this cell: only the column is counted on, and it isn't checked
// against index. The cell is recorded as asked for, even when an invisible attribute makes its
// glyph a space.
void Presenter::writeCell(std::string& out, int index, uint16_t cell) {
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  setStyle(out, attribute);
  const auto character = static_cast<uint8_t>(cell);
  out += invisible_[attribute] ? " " : glyphs_[character].data();
  shown_[index] = cell;
  known_[index] = true;
  ++termColumn_;
}

bool Presenter::looksShown(int index, uint16_t cell) const {
  return known_[index] && looksAlike(shown_[index], cell);
}

// Equal cells always match. Where attributeChanges is on, blanks may also differ in ways that
// don't show: a space in 0x17 and a NUL in 0x1E both show background 1.
bool Presenter::looksAlike(uint16_t shown, uint16_t cell) const {
  if (shown == cell) return true;
  if (!options_.attributeChanges) return false;
  // Blanks of the same look are the same to the eye.
  const auto a = static_cast<uint8_t>(shown >> 8), b = static_cast<uint8_t>(cell >> 8);
  return (blankByte(static_cast<uint8_t>(shown)) || invisible_[a]) &&
         (blankByte(static_cast<uint8_t>(cell)) || invisible_[b]) && blankLook_[a] == blankLook_[b];
}

// Whether this cell could be replaced by a space in the given attribute with no visible change;
// underlined and reversed blanks are excluded by the limit of 1000.
bool Presenter::sameBlank(uint16_t cell, uint8_t attribute) const {
  const auto a = static_cast<uint8_t>(cell >> 8);
  return options_.attributeChanges && (blankByte(static_cast<uint8_t>(cell)) || invisible_[a]) &&
         blankLook_[a] == blankLook_[attribute] && blankLook_[a] < 1000;
}

// Scrolls the terminal's rows as the machine scrolled its window, if that spares enough output,
// and moves shown_ and known_ along. Margins span whole lines, so the window must be full width;
// at least one row must also survive the scroll. Returning early is harmless, as frame() then
// sends the differing cells.
void Presenter::scrollTerminal(std::string& out, const WindowScroll& s, const ScreenCells& cells) {
  const int top = s.window.top;
  const int bottom = s.window.bottom;
  const int lines = s.lines;
  if (s.window.left != 0 || s.window.right < kScreenColumns - 1 || top >= bottom ||
      bottom >= std::min(rows_, kScreenRows) || columns_ < kScreenColumns || lines < 1 ||
      lines > bottom - top)
    return;
  // What the terminal will show: the rows moved, the new ones blank in the
  // current background where erasing takes it, else unknown. The scroll is
  // worth it when it spares more than a dozen cells.
  const bool blankKnown =
      !options_.eraseToLineEnd.empty() && currentAttribute_ >= 0 && currentAttribute_ < kResetState;
  const auto blank = static_cast<uint16_t>(currentAttribute_ << 8 | ' ');
  // Rows that match whole are compared at once.
  const auto rowAt = [](int row) { return static_cast<std::size_t>(row * kScreenColumns); };
  const auto toSend = [&](int shownRow, int row) {
    const uint16_t* shown = shown_.data() + rowAt(shownRow);
    const uint16_t* wanted = cells.data() + rowAt(row);
    const bool* known = known_.data() + rowAt(shownRow);
    if (std::equal(shown, shown + kScreenColumns, wanted) &&
        std::all_of(known, known + kScreenColumns, [](bool k) { return k; }))
      return 0;
    int n = 0;
    for (int c = 0; c < kScreenColumns; ++c) n += !(known[c] && looksAlike(shown[c], wanted[c]));
    return n;
  };
  int sendAfter = 0;
  for (int row = top; row <= bottom; ++row) {
    // The row whose present content ends up here: scrolling up by 2, row 5 receives row 7. A
    // source outside the window means a newly blank row.
    const int from = s.up ? row + lines : row - lines;
    if (from >= top && from <= bottom) {
      sendAfter += toSend(from, row);
    } else {
      for (int c = 0; c < kScreenColumns; ++c)
        sendAfter += !(blankKnown && looksAlike(blank, cells[rowAt(row) + c]));
    }
  }
  // Counting stops once the answer is certain. With sendAfter 5, a sendBefore of 17 is enough to
  // scroll and 16 is not.
  int sendBefore = 0;
  for (int row = top; row <= bottom && sendBefore < sendAfter + 12; ++row)
    sendBefore += toSend(row, row);
  if (sendAfter + 12 > sendBefore) return;
  const int kept = bottom - top + 1 - lines;
  if (s.up) {
    std::copy(shown_.begin() + rowAt(top + lines), shown_.begin() + rowAt(bottom + 1),
              shown_.begin() + rowAt(top));
    std::copy(known_.begin() + rowAt(top + lines), known_.begin() + rowAt(bottom + 1),
              known_.begin() + rowAt(top));
  } else {
    // The rows move to higher indexes and the ranges overlap, so copying runs from the end; a
    // forward copy would overwrite rows not yet moved.
    std::copy_backward(shown_.begin() + rowAt(top), shown_.begin() + rowAt(top + kept),
                       shown_.begin() + rowAt(bottom + 1));
    std::copy_backward(known_.begin() + rowAt(top), known_.begin() + rowAt(top + kept),
                       known_.begin() + rowAt(bottom + 1));
  }
  const int firstNew = s.up ? top + kept : top;
  std::fill(shown_.begin() + rowAt(firstNew), shown_.begin() + rowAt(firstNew + lines), blank);
  // If the look of the new rows can't be predicted they are marked unknown, which makes frame()
  // send them in full.
  std::fill(known_.begin() + rowAt(firstNew), known_.begin() + rowAt(firstNew + lines), blankKnown);
  const bool whole = top == 0 && bottom == rows_ - 1;
  const bool regionIs = regionTop_ >= 0 && regionTop_ == top &&
                        (regionBottom_ < 0 ? rows_ - 1 : regionBottom_) == bottom;
  // The margins are sent only when they differ from the ones in force; a run of scrolls in one
  // window sets them once. A whole-screen region is stored with bottom -1, which stands for the
  // last row.
  if (!regionIs && !(whole && regionTop_ == 0 && regionBottom_ < 0)) {
    out += options_.scrollRegion(top, bottom);
    regionTop_ = top;
    regionBottom_ = whole ? -1 : bottom;
    termRow_ = termColumn_ = -1;  // setting the margins homes the cursor
  }
  // The scroll needs the cursor on the margin's row, in any column.
  const int at = s.up ? bottom : top;
  // Since any column will do, a single line up is enough from the row below, and the column stays
  // as it was.
  if (termRow_ == at + 1 && !options_.lineUp.empty()) {
    out += options_.lineUp;
    termRow_ = at;
  } else if (termRow_ != at) {
    moveCursor(out, at, 0);
  }
  for (int i = 0; i < lines; ++i) out += s.up ? options_.scrollForward : options_.scrollReverse;
}

// Erases from this column to the line's end if the remaining cells are all blanks of one look.
// True means the rest of the row is done and recorded; false means nothing was sent.
bool Presenter::eraseRest(std::string& out, int row, int column, const ScreenCells& cells) {
  // The erase runs to the terminal's own edge, so on a wider terminal it would also colour cells
  // beyond the 80 columns.
  if (options_.eraseToLineEnd.empty() || columns_ != kScreenColumns) return false;
  const int base = row * kScreenColumns;
  const auto attribute = static_cast<uint8_t>(cells[base + column] >> 8);
  const int look = blankLook_[attribute];
  if (look >= 1000) return false;
  int toSend = 0;
  for (int c = column; c < kScreenColumns; ++c) {
    const uint16_t cell = cells[base + c];
    const auto a = static_cast<uint8_t>(cell >> 8);
    if (!(blankByte(static_cast<uint8_t>(cell)) || invisible_[a]) || blankLook_[a] != look)
      return false;
    toSend += !looksShown(base + c, cell);
  }
  // Compares cells still to be sent with the length of the erase: for a three-byte sequence, four
  // changed blanks are worth it and three are not.
  if (toSend <= static_cast<int>(options_.eraseToLineEnd.size())) return false;
  if (!(currentAttribute_ >= 0 && currentAttribute_ < kResetState &&
        blankLook_[currentAttribute_] == look))
    setStyle(out, attribute);
  out += options_.eraseToLineEnd;
  for (int c = column; c < kScreenColumns; ++c) {
    // Records what the erase left, a space in the current attribute, which may differ from the
    // wanted cell though it looks the same.
    shown_[base + c] = static_cast<uint16_t>(currentAttribute_ << 8 | ' ');
    known_[base + c] = true;
  }
  return true;
}

// Unknown margins are released as well, since -2 is not 0. An empty result means the region is
// already whole or the terminal has none.
std::string Presenter::releaseScrollRegion() {
  if (regionTop_ == 0 && regionBottom_ < 0) return {};
  if (!options_.scrollRegion) return {};
  regionTop_ = 0;
  regionBottom_ = -1;
  // Setting the margins homes the cursor: it goes back where it stood.
  std::string out = options_.scrollRegion(0, rows_ - 1);
  termRow_ = termColumn_ = -1;
  if (cursorKnown_) moveCursor(out, shownCursor_.row, shownCursor_.column);
  return out;
}

std::string Presenter::frame(const ScreenCells& cells, CursorPosition cursor,
                             std::span<const WindowScroll> scrolls) {
  std::string out;
  if (clearPending_) {
    // The order matters: the reset comes before the clear so that an old background isn't spread
    // over the screen, and unknown margins are restored first. The scrolls are ignored here, as
    // every cell is about to be sent.
    out += "\x1b[0m";
    if (regionTop_ == -2) {
      out += options_.scrollRegion(0, rows_ - 1);
      regionTop_ = 0;
      regionBottom_ = -1;
    }
    out += options_.clearScreen;
    currentAttribute_ = kResetState;
    known_.fill(false);
    cursorKnown_ = false;
    clearPending_ = false;
    termRow_ = termColumn_ = -1;
  } else if (options_.scrollRegion && !options_.scrollForward.empty() &&
             !options_.scrollReverse.empty()) {
    // Applied in the order given, since each scroll starts from the shown_ that the one before
    // left.
    for (const WindowScroll& s : scrolls) scrollTerminal(out, s, cells);
  }
  const int rows = std::min(kScreenRows, rows_);
  const int columns = std::min(kScreenColumns, columns_);
  bool wrote = false;
  for (int r = 0; r < rows; ++r) {
    // Most rows of most frames are as the terminal shows them.
    const int base = r * kScreenColumns;
    if (std::equal(cells.begin() + base, cells.begin() + base + columns, shown_.begin() + base) &&
        std::all_of(known_.begin() + base, known_.begin() + base + columns,
                    [](bool k) { return k; }))
      continue;
    for (int c = 0; c < columns; ++c) {
      const int i = base + c;
      // The cheap exact test comes first; looksShown then lets through blanks that differ only
      // invisibly.
      if (known_[i] && shown_[i] == cells[i]) continue;
      if (looksShown(i, cells[i])) continue;
      // Writing this cell would scroll the terminal, so it is left out and stays recorded as it
      // was.
      if (r == rows_ - 1 && c == columns_ - 1 && !options_.lastCellWritable) continue;
      if (termRow_ != r || termColumn_ != c) {
        // A short gap of cells the terminal already shows in the current
        // style is cheaper to write again than to jump over.
        const int gap = c - termColumn_;
        bool rewrite = termRow_ == r && termColumn_ >= 0 && gap > 0 && gap <= 6;
        std::size_t gapBytes = 0;
        for (int g = termColumn_; rewrite && g < c; ++g) {
          const int j = r * kScreenColumns + g;
          // Each gap cell must be known and printable without a style change, which would cost
          // more than the jump it replaces.
          rewrite = known_[j] && currentAttribute_ >= 0 && currentAttribute_ < kResetState &&
                    (styles_[shown_[j] >> 8] == styles_[currentAttribute_] ||
                     sameBlank(shown_[j], static_cast<uint8_t>(currentAttribute_)));
          gapBytes += std::strlen(glyphs_[static_cast<uint8_t>(shown_[j])].data());
        }
        // Rewriting must be strictly shorter than the best move. Without attributeChanges a fixed
        // four bytes is the limit, so at most three one-byte glyphs are written again.
        if (rewrite && gapBytes < (options_.attributeChanges ? moveBytes(r, c) : 4)) {
          for (int g = termColumn_; g < c; ++g) {
            const int j = r * kScreenColumns + g;
            // A blank goes again in the current attribute: it looks the same.
            const uint16_t again = styles_[shown_[j] >> 8] == styles_[currentAttribute_]
                                       ? shown_[j]
                                       : static_cast<uint16_t>(currentAttribute_ << 8 | ' ');
            writeCell(out, j, again);
          }
        } else {
          moveCursor(out, r, c);
        }
      }
      wrote = true;
      if (eraseRest(out, r, c, cells)) break;
      writeCell(out, i, cells[i]);
      if (termColumn_ >= columns_) {
        // The cursor stays on the row where the last column does not wrap
        // at once, but its column is not to be counted on.
        if (!options_.attributeChanges || !options_.lastCellWritable) termRow_ = -1;
        termColumn_ = -1;
      }
    }
  }
  // The cursor is kept on the terminal: with 24 rows, screen row 24 becomes terminal row 23. The
  // inner max covers a size of 0.
  const int cursorRow = std::min<int>(cursor.row, std::max(rows_ - 1, 0));
  const int cursorColumn = std::min<int>(cursor.column, std::max(columns_ - 1, 0));
  // Writing cells moves the terminal's cursor, so it must be put back even if the wanted position
  // hasn't changed.
  if (wrote || !cursorKnown_ || !(cursor == shownCursor_)) {
    if (!options_.attributeChanges || termRow_ != cursorRow || termColumn_ != cursorColumn) {
      if (options_.attributeChanges) {
        moveCursor(out, cursorRow, cursorColumn);
      } else {
        out += moveTo(cursorRow, cursorColumn);
      }
    }
    termRow_ = cursor.row;
    termColumn_ = cursor.column;
    shownCursor_ = cursor;
    cursorKnown_ = true;
  }
  return out;
}

}  // namespace tildeshow
