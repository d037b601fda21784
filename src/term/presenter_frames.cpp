// The presenter's frames: the cells that differ from what the terminal
// shows, sent in the fewest bytes, and the machine's window scrolls done by
// the terminal's scroll region where that spares more than it costs.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/text_bytes.h"
#include "term/presenter.h"

namespace tildeshow {

void Presenter::setSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // A terminal one row short of the screen shows it from its second row:
  // the document window and the status line, the title going elsewhere.
  // Smaller ones keep the top left, as far as it fits.
  firstRow_ = rows == kScreenRows - 1 && !topRowWanted_ ? 1 : 0;
  unsettled_ = kEveryRow;
  // A terminal may or may not reset its margins when resized.
  if (options_.scrollRegion) regionTop_ = kRegionUnknown;
}

void Presenter::showTopRow(bool top) {
  topRowWanted_ = top;
  const int first = rows_ == kScreenRows - 1 && !top ? 1 : 0;
  if (first == firstRow_) return;
  firstRow_ = first;
  invalidate();
}

void Presenter::adopt(const ScreenCells& cells, CursorPosition cursor) {
  shown_ = cells;
  known_.fill(true);
  unsettled_ = 0;
  shownCursor_ = cursor;
  cursorKnown_ = true;
  clearPending_ = false;
  currentAttribute_ = kAttributeUnknown;
  termRow_ = termColumn_ = kPositionUnknown;
}

namespace {
bool blankByte(uint8_t c) {
  return c == bytes::kSpace || c == bytes::kNul;
}
// Every one of `count` cells known, found as memchr finds a byte.
bool allKnown(const bool* known, int count) {
  return std::memchr(known, false, static_cast<std::size_t>(count)) == nullptr;
}
}  // namespace

void Presenter::writeCell(std::string& out, int index, uint16_t cell) {
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  if (attribute != currentAttribute_) setStyle(out, attribute);
  const GlyphBytes& glyph = glyphs_[static_cast<uint8_t>(cell)];
  if (invisible_[attribute]) {
    out += ' ';
  } else if (glyph.size == 1) {
    out += glyph.bytes[0];
  } else {
    out.append(glyph.bytes.data(), glyph.size);
  }
  shown_[index] = cell;
  known_[index] = true;
  ++termColumn_;
}

void Presenter::writeRun(std::string& out, const ScreenCells& cells, int from, int to) {
  const auto attribute = static_cast<uint8_t>(cells[from] >> 8);
  if (attribute != currentAttribute_) setStyle(out, attribute);
  static constexpr GlyphBytes kBlank{{' '}, 1};
  const bool invisible = invisible_[attribute];
  // Gathered first: one append for the run.
  std::array<char, kScreenColumns * 3> text;
  std::size_t size = 0;
  for (int i = from; i < to; ++i) {
    const GlyphBytes& glyph = invisible ? kBlank : glyphs_[static_cast<uint8_t>(cells[i])];
    std::copy_n(glyph.bytes.begin(), glyph.bytes.size(), text.begin() + size);
    size += glyph.size;
    shown_[i] = cells[i];
    known_[i] = true;
  }
  out.append(text.data(), size);
  termColumn_ += to - from;
}

bool Presenter::blankLooking(uint16_t cell) const {
  return blankByte(static_cast<uint8_t>(cell)) || invisible_[cell >> 8];
}

bool Presenter::looksShown(int index, uint16_t cell) const {
  return known_[index] && looksAlike(shown_[index], cell);
}

bool Presenter::looksAlike(uint16_t shown, uint16_t cell) const {
  if (shown == cell) return true;
  if (!options_.attributeChanges) return false;
  return blankLooking(shown) && blankLooking(cell) && sameStyle(shown >> 8, cell >> 8);
}

void Presenter::scrollTerminal(std::string& out, const WindowScroll& s, const ScreenCells& cells) {
  const int top = s.window.top;
  const int bottom = s.window.bottom;
  const int lines = s.lines;
  if (s.window.left != 0 || s.window.right < kScreenColumns - 1 || top >= bottom ||
      top < firstRow_ || bottom - firstRow_ >= std::min(rows_, kScreenRows) ||
      columns_ < kScreenColumns || lines < 1 || lines > bottom - top)
    return;
  // What the terminal will show: the rows moved, the new ones blank in the
  // current background where erasing takes it, else unknown.
  const bool blankKnown = !options_.eraseToLineEnd.empty() && attributeKnown();
  const auto blank = static_cast<uint16_t>(currentAttribute_ << 8 | ' ');
  if (!scrollPays(s, cells, blankKnown, blank)) return;
  scrollShown(s, blankKnown, blank);
  // The terminal's rows of the window.
  const int termTop = top - firstRow_;
  const int termBottom = bottom - firstRow_;
  const bool whole = termTop == 0 && termBottom == rows_ - 1;
  const bool regionIs = regionTop_ >= 0 && regionTop_ == termTop &&
                        (regionBottom_ < 0 ? rows_ - 1 : regionBottom_) == termBottom;
  if (!regionIs && !(whole && regionTop_ == 0 && regionBottom_ < 0)) {
    out += options_.scrollRegion(termTop, termBottom);
    regionTop_ = termTop;
    regionBottom_ = whole ? kBottomIsLastRow : termBottom;
    termRow_ = termColumn_ = kPositionUnknown;  // setting the margins homes the cursor
  }
  // The scroll needs the cursor on the margin's row, in any column.
  const int at = s.up ? termBottom : termTop;
  if (termRow_ == at + 1 && !options_.lineUp.empty()) {
    out += options_.lineUp;
    termRow_ = at;
  } else if (termRow_ != at) {
    moveCursor(out, at, 0);
  }
  for (int i = 0; i < lines; ++i) out += s.up ? options_.scrollForward : options_.scrollReverse;
}

namespace {
std::size_t rowAt(int row) {
  return static_cast<std::size_t>(row * kScreenColumns);
}
}  // namespace

// The scroll is worth it when it spares more than a dozen cells.
bool Presenter::scrollPays(const WindowScroll& s, const ScreenCells& cells, bool blankKnown,
                           uint16_t blank) const {
  const int top = s.window.top;
  const int bottom = s.window.bottom;
  const int lines = s.lines;
  // Rows that match whole are compared at once.
  const auto toSend = [&](int shownRow, int row) {
    const uint16_t* shown = shown_.data() + rowAt(shownRow);
    const uint16_t* wanted = cells.data() + rowAt(row);
    const bool* known = known_.data() + rowAt(shownRow);
    if (std::equal(shown, shown + kScreenColumns, wanted) && allKnown(known, kScreenColumns))
      return 0;
    int n = 0;
    for (int c = 0; c < kScreenColumns; ++c) n += !(known[c] && looksAlike(shown[c], wanted[c]));
    return n;
  };
  int sendAfter = 0;
  for (int row = top; row <= bottom; ++row) {
    const int from = s.up ? row + lines : row - lines;
    if (from >= top && from <= bottom) {
      sendAfter += toSend(from, row);
    } else {
      for (int c = 0; c < kScreenColumns; ++c)
        sendAfter += !(blankKnown && looksAlike(blank, cells[rowAt(row) + c]));
    }
  }
  int sendBefore = 0;
  for (int row = top; row <= bottom && sendBefore < sendAfter + 12; ++row)
    sendBefore += toSend(row, row);
  return sendAfter + 12 <= sendBefore;
}

void Presenter::scrollShown(const WindowScroll& s, bool blankKnown, uint16_t blank) {
  const int top = s.window.top;
  const int bottom = s.window.bottom;
  const int lines = s.lines;
  const int kept = bottom - top + 1 - lines;
  if (s.up) {
    std::copy(shown_.begin() + rowAt(top + lines), shown_.begin() + rowAt(bottom + 1),
              shown_.begin() + rowAt(top));
    std::copy(known_.begin() + rowAt(top + lines), known_.begin() + rowAt(bottom + 1),
              known_.begin() + rowAt(top));
  } else {
    std::copy_backward(shown_.begin() + rowAt(top), shown_.begin() + rowAt(top + kept),
                       shown_.begin() + rowAt(bottom + 1));
    std::copy_backward(known_.begin() + rowAt(top), known_.begin() + rowAt(top + kept),
                       known_.begin() + rowAt(bottom + 1));
  }
  const int firstNew = s.up ? top + kept : top;
  std::fill(shown_.begin() + rowAt(firstNew), shown_.begin() + rowAt(firstNew + lines), blank);
  std::fill(known_.begin() + rowAt(firstNew), known_.begin() + rowAt(firstNew + lines), blankKnown);
  unsettled_ |= (kEveryRow >> (kScreenRows - (bottom - top + 1))) << top;
}

bool Presenter::eraseRest(std::string& out, int row, int column, const ScreenCells& cells) {
  if (options_.eraseToLineEnd.empty() || columns_ != kScreenColumns) return false;
  const int base = row * kScreenColumns;
  const auto attribute = static_cast<uint8_t>(cells[base + column] >> 8);
  // Erasing gives a cell the background alone: never an underline or reverse video.
  if (sentId(attribute, 3) != 0 || sentId(attribute, 4) != 0) return false;
  int toSend = 0;
  for (int c = column; c < kScreenColumns; ++c) {
    const uint16_t cell = cells[base + c];
    if (!blankLooking(cell) || !sameStyle(cell >> 8, attribute)) return false;
    toSend += !looksShown(base + c, cell);
  }
  if (toSend <= static_cast<int>(options_.eraseToLineEnd.size())) return false;
  if (!(attributeKnown() && sameStyle(currentAttribute_, attribute))) setStyle(out, attribute);
  out += options_.eraseToLineEnd;
  for (int c = column; c < kScreenColumns; ++c) {
    shown_[base + c] = static_cast<uint16_t>(currentAttribute_ << 8 | ' ');
    known_[base + c] = true;
  }
  return true;
}

std::string Presenter::releaseScrollRegion() {
  if (regionTop_ == 0 && regionBottom_ < 0) return {};
  if (!options_.scrollRegion) return {};
  regionTop_ = 0;
  regionBottom_ = kBottomIsLastRow;
  // Setting the margins homes the cursor: it goes back where it stood.
  std::string out = options_.scrollRegion(0, rows_ - 1);
  termRow_ = termColumn_ = kPositionUnknown;
  if (cursorKnown_) moveCursor(out, terminalRowOf(shownCursor_.row), shownCursor_.column);
  return out;
}

void Presenter::appendFrame(std::string& out, const ScreenCells& cells, CursorPosition cursor,
                            std::span<const WindowScroll> scrolls, uint32_t rowsChanged) {
  const std::size_t start = out.size();
  if (clearPending_) {
    clearTerminal(out);
  } else if (options_.scrollRegion && !options_.scrollForward.empty() &&
             !options_.scrollReverse.empty()) {
    for (const WindowScroll& s : scrolls) scrollTerminal(out, s, cells);
  }
  const int rows = std::min(kScreenRows, rows_ + firstRow_);
  // Only rows that changed, or that the terminal may not show as the last
  // frame had them, can need anything.
  const uint32_t visit = rowsChanged | unsettled_;
  bool wrote = false;
  for (int r = firstRow_; r < rows; ++r)
    if ((visit >> r & 1) != 0) wrote |= sendRow(out, cells, r);
  placeCursor(out, cursor, wrote);
  // The cursor would be seen travelling across the cells of a frame the
  // terminal takes in more than one read. A shorter frame (a line scrolled
  // in, the status line, a prompt's character) is drawn whole before the
  // terminal shows its screen again: hiding the cursor there only costs.
  if (wrote && out.size() - start > kFrameDrawnWhole && !options_.hideCursor.empty()) {
    out.insert(start, options_.hideCursor);
    out += options_.showCursor;
  }
}

void Presenter::clearTerminal(std::string& out) {
  if (attributesSent_) out += "\x1b[0m";
  if (regionTop_ == kRegionUnknown) {
    out += options_.scrollRegion(0, rows_ - 1);
    regionTop_ = 0;
    regionBottom_ = kBottomIsLastRow;
  }
  out += options_.clearScreen;
  currentAttribute_ = kResetState;
  known_.fill(false);
  unsettled_ = kEveryRow;
  cursorKnown_ = false;
  clearPending_ = false;
  termRow_ = termColumn_ = kPositionUnknown;
}

bool Presenter::sendRow(std::string& out, const ScreenCells& cells, int screenRow) {
  const int t = screenRow - firstRow_;  // the terminal's row
  const int columns = std::min(kScreenColumns, columns_);
  // Most rows of most frames are as the terminal shows them.
  const int base = screenRow * kScreenColumns;
  const auto settled = [&] {
    const bool same =
        std::equal(cells.begin() + base, cells.begin() + base + columns, shown_.begin() + base) &&
        allKnown(known_.data() + base, columns);
    const uint32_t bit = uint32_t{1} << screenRow;
    unsettled_ = same ? unsettled_ & ~bit : unsettled_ | bit;
    return same;
  };
  if (settled()) return false;
  // Past the row's last cell that shows ink, the rest of it may be erased.
  int lastInk = kScreenColumns - 1;
  if (!options_.eraseToLineEnd.empty()) {
    while (lastInk >= 0 && blankLooking(cells[base + lastInk])) --lastInk;
  }
  bool wrote = false;
  for (int c = 0; c < columns; ++c) {
    const int i = base + c;
    if (looksShown(i, cells[i])) continue;
    if (scrollsWhenWritten(t, c)) continue;
    if (termRow_ != t || termColumn_ != c) reachCell(out, base, t, c);
    wrote = true;
    if (c > lastInk && eraseRest(out, screenRow, c, cells)) break;
    // The cells after it that need writing in the same attribute, up to
    // where the rest of the row might be erased, go with it.
    const auto attribute = static_cast<uint8_t>(cells[i] >> 8);
    int end = c + 1;
    while (end < columns && end <= lastInk && cells[base + end] >> 8 == attribute &&
           !looksShown(base + end, cells[base + end]) && !scrollsWhenWritten(t, end))
      ++end;
    writeRun(out, cells, i, base + end);
    c = end - 1;
    if (termColumn_ >= columns_) {
      // The cursor stays on the row where the last column does not wrap
      // at once, but its column is not to be counted on.
      if (!options_.attributeChanges || !options_.lastCellWritable) termRow_ = kPositionUnknown;
      termColumn_ = kPositionUnknown;
    }
  }
  settled();
  return wrote;
}

void Presenter::reachCell(std::string& out, int base, int row, int column) {
  // A short gap of cells the terminal already shows in the current
  // style is cheaper to write again than to jump over.
  const int gap = column - termColumn_;
  bool rewrite = termRow_ == row && termColumn_ >= 0 && gap > 0 && gap <= 6;
  std::size_t gapBytes = 0;
  for (int g = termColumn_; rewrite && g < column; ++g) {
    const int j = base + g;
    rewrite = known_[j] && attributeKnown() && sameStyle(shown_[j] >> 8, currentAttribute_);
    gapBytes += glyphs_[static_cast<uint8_t>(shown_[j])].size;
  }
  std::optional<Move> move;
  if (rewrite && options_.attributeChanges) {
    move = planMove(row, column);
    rewrite = gapBytes < move->size;
  } else if (rewrite) {
    rewrite = gapBytes < 4;
  }
  if (!rewrite) return makeMove(out, move ? *move : planMove(row, column), row, column);
  for (int g = termColumn_; g < column; ++g) writeCell(out, base + g, shown_[base + g]);
}

void Presenter::placeCursor(std::string& out, CursorPosition cursor, bool wrote) {
  if (!wrote && cursorKnown_ && cursor == shownCursor_) return;
  const int cursorRow = std::min<int>(terminalRowOf(cursor.row), std::max(rows_ - 1, 0));
  const int cursorColumn = std::min<int>(cursor.column, std::max(columns_ - 1, 0));
  if (!options_.attributeChanges || termRow_ != cursorRow || termColumn_ != cursorColumn) {
    if (options_.attributeChanges) {
      moveCursor(out, cursorRow, cursorColumn);
    } else {
      out += moveTo(cursorRow, cursorColumn);
    }
  }
  termRow_ = cursor.row - firstRow_;
  termColumn_ = cursor.column;
  shownCursor_ = cursor;
  cursorKnown_ = true;
}

}  // namespace tildeshow
