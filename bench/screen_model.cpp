/*
 * Keeps the screen a terminal would show by interpreting a program's output byte by byte. feed is
 * a state machine that passes characters to put, control bytes to control and finished sequences
 * to escape and csi, which change the cells, the cursor, the attributes and the scroll region. Its
 * state lives in the object, so a sequence or a UTF-8 character split between two calls is taken
 * up where it stopped. What it does not know is counted in unknown_ and otherwise passed over.
 * Rows and columns count from 0 inside, but from 1 in the sequences.
 */
#include "screen_model.h"

#include <algorithm>

#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow::bench {

// Brings cells that look alike to one value: a blank without underline or reverse shows nothing
// but its background, so its foreground, bold and blink are dropped. A space written in red then
// equals a plain one, and a cell never written equals a space.
Cell lookOf(const Cell& c) {
  if ((c.ch == U' ' || c.ch == 0) && !c.attr.underline && !c.attr.reverse)
    return Cell{U' ', Attr{-1, c.attr.bg}};
  return c;
}

// bottom_ is the last row inside the scroll region, not one past it.
ScreenModel::ScreenModel(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      bottom_(rows - 1) {}

// Erased cells take the current background but no other attribute.
Cell ScreenModel::blank() const {
  return Cell{U' ', Attr{-1, attr_.bg}};
}  // bce

std::string ScreenModel::rowText(int r) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) utf8::append(s, at(r, c).ch);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Both bounds are inclusive. Each round moves the rows by one, so an n larger than the region
// simply leaves it blank.
void ScreenModel::scrollUp(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    // From the top down, so that each row is read before it is overwritten.
    for (int r = top; r < bottom; ++r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = at(r + 1, c);
    for (int c = 0; c < columns_; ++c) cell(bottom, c) = blank();
  }
}

void ScreenModel::scrollDown(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    // From the bottom up; the other way the top row would be copied into every row below it.
    for (int r = bottom; r > top; --r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = at(r - 1, c);
    for (int c = 0; c < columns_; ++c) cell(top, c) = blank();
  }
}

void ScreenModel::lineFeed() {
  pendingWrap_ = false;
  // Only the region's last row scrolls. Below the region the cursor moves on to the last row of
  // the screen and then stays there.
  if (row_ == bottom_) {
    scrollUp(top_, bottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void ScreenModel::put(char32_t ch) {
  // A character in the last column leaves the cursor on it, and the wrap waits for the next one.
  // With 80 columns the 80th character stays in column 79 and the 81st goes to column 0 of the
  // next row, so a full bottom line alone does not scroll.
  if (pendingWrap_) {
    column_ = 0;
    lineFeed();
  }
  cell(row_, column_) = Cell{ch, attr_};
  if (column_ == columns_ - 1) {
    // With automatic wrap off the cursor stays, and further characters overwrite the last column.
    pendingWrap_ = autoWrap_;
  } else {
    ++column_;
  }
}

void ScreenModel::control(uint8_t c) {
  switch (c) {
    case bytes::kCarriageReturn:
      column_ = 0;
      pendingWrap_ = false;
      break;
    case bytes::kLineFeed:
    case kVerticalTab:
    case kFormFeed:
      lineFeed();
      break;
    case bytes::kBackspace:
      if (column_ > 0) --column_;
      pendingWrap_ = false;
      break;
    case bytes::kTab:
      // On to the next multiple of 8, but never past the last column: 3 goes to 8, 8 to 16, and 77
      // to 79 on a row of 80.
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      break;
    case bytes::kBell:
    case kShiftOut:
    case kShiftIn:
      break;
    default:
      ++unknown_["control " + std::to_string(static_cast<int>(c))];
  }
}

void ScreenModel::escape(char final) {
  // The default for sequences that end here; the cases that need more bytes set another state.
  state_ = State::ground;
  switch (final) {
    case '[':
      state_ = State::csi;
      // Emptied here, since the parameters of the sequence before are still in it.
      params_.clear();
      break;
    case ']':
      state_ = State::osc;
      break;
    case '(':
    case ')':
      state_ = State::charset;
      break;
    case 'M':  // reverse index
      pendingWrap_ = false;
      // At the region's top the contents move down in place of the cursor.
      if (row_ == top_) {
        scrollDown(top_, bottom_, 1);
      } else if (row_ > 0) {
        --row_;
      }
      break;
    case 'D':
      lineFeed();
      break;
    case 'E':
      column_ = 0;
      lineFeed();
      break;
    case '7':
      // Position only; the attributes are neither saved nor brought back.
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8':
      row_ = savedRow_;
      column_ = savedColumn_;
      pendingWrap_ = false;
      break;
    case '=':
    case '>':
      break;
    default:
      ++unknown_[std::string("ESC ") + final];
  }
}

namespace {
// Splits parameters at semicolons and colons, with -1 for an empty one: 5;;7 gives 5, -1, 7. An
// empty string gives a single -1, so the result always has an element.
std::vector<int> numbersOf(const std::string& p) {
  std::vector<int> n;
  std::string digits;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == ';' || c == ':') {
      n.push_back(digits.empty() ? -1 : std::stoi(digits));
      digits.clear();
    }
  }
  n.push_back(digits.empty() ? -1 : std::stoi(digits));
  return n;
}
}  // namespace

void ScreenModel::sgr() {
  const std::vector<int> n = numbersOf(params_);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int p = n[i] < 0 ? 0 : n[i];
    // Reads the colour after 38 or 48 and moves i past its numbers; otherwise 38;5;1 would also
    // switch on blink and bold.
    auto extended = [&](int& target) {
      if (i + 2 < n.size() && n[i + 1] == 5) {
        target = n[i + 2];
        i += 2;
      } else if (i + 4 < n.size() && n[i + 1] == 2) {
        // The bit above the 24 of the colour keeps it apart from palette indexes: 255;0;0 becomes
        // 0x1FF0000, never to be confused with an index up to 255.
        target = 0x1000000 | (n[i + 2] << 16) | (n[i + 3] << 8) | n[i + 4];
        i += 4;
      }
    };
    if (p == 0) {
      attr_ = Attr{};
    } else if (p == 1) {
      attr_.bold = true;
    } else if (p == 22) {
      attr_.bold = false;
    } else if (p == 4) {
      attr_.underline = true;
    } else if (p == 24) {
      attr_.underline = false;
    } else if (p == 5) {
      attr_.blink = true;
    } else if (p == 25) {
      attr_.blink = false;
    } else if (p == 7) {
      attr_.reverse = true;
    } else if (p == 27) {
      attr_.reverse = false;
    } else if (p >= 30 && p <= 37) {
      attr_.fg = p - 30;
    } else if (p == 38) {
      extended(attr_.fg);
    } else if (p == 39) {
      attr_.fg = -1;
    } else if (p >= 40 && p <= 47) {
      attr_.bg = p - 40;
    } else if (p == 48) {
      extended(attr_.bg);
    } else if (p == 49) {
      attr_.bg = -1;
    } else if (p >= 90 && p <= 97) {
      // The bright colours are palette entries 8 to 15, so 91 gives 9, the same value as 38;5;9.
      attr_.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      attr_.bg = p - 100 + 8;
    } else {
      ++unknown_["SGR " + std::to_string(p)];
    }
  }
}

void ScreenModel::csi(char final) {
  state_ = State::ground;
  const bool priv = !params_.empty() && (params_[0] == '?' || params_[0] == '>');
  const std::vector<int> n = numbersOf(priv ? params_.substr(1) : params_);
  // A missing parameter and a 0 both take the default, as moves and positions need: CSI H and CSI
  // 0;0H both lead to row 0, column 0.
  auto arg = [&](std::size_t i, int dflt) { return i < n.size() && n[i] > 0 ? n[i] : dflt; };
  auto clampRow = [&](int r) { return std::clamp(r, 0, rows_ - 1); };
  auto clampColumn = [&](int c) { return std::clamp(c, 0, columns_ - 1); };
  if (priv) {
    if (final == 'h' || final == 'l') {
      for (int mode : n) {
        if (mode == 1) applicationCursorKeys_ = final == 'h';
        if (mode == 7) autoWrap_ = final == 'h';
        // One grid serves both screens, so entering and leaving the alternate one each clear it.
        if (mode == 1049 || mode == 47 || mode == 1047) {
          for (Cell& c : cells_) c = Cell{};
        }
      }
      return;
    }
    ++unknown_["CSI ? " + std::string(1, final)];
    return;
  }
  // A change of attributes after a full line must not cancel its waiting wrap, or the next
  // character would overwrite the last column.
  if (final != 'm') pendingWrap_ = false;
  switch (final) {
    case 'H':
    case 'f':
      row_ = clampRow(arg(0, 1) - 1);
      column_ = clampColumn(arg(1, 1) - 1);
      break;
    case 'A':
      row_ = clampRow(row_ - arg(0, 1));
      break;
    case 'B':
      row_ = clampRow(row_ + arg(0, 1));
      break;
    case 'C':
      column_ = clampColumn(column_ + arg(0, 1));
      break;
    case 'D':
      column_ = clampColumn(column_ - arg(0, 1));
      break;
    case 'G':
      column_ = clampColumn(arg(0, 1) - 1);
      break;
    case 'd':
      row_ = clampRow(arg(0, 1) - 1);
      break;
    case 'J': {
      // Not taken through arg, because 0 is a mode of its own here: from the cursor to the end.
      const int mode = n.empty() || n[0] < 0 ? 0 : n[0];
      // The cursor as an index into the cells, row after row: row 2, column 5 of 80 is 165. The
      // cursor's own cell is erased in every mode.
      const int here = row_ * columns_ + column_;
      for (int i = 0; i < rows_ * columns_; ++i)
        if (mode == 2 || mode == 3 || (mode == 0 && i >= here) || (mode == 1 && i <= here))
          cells_[static_cast<std::size_t>(i)] = blank();
      break;
    }
    case 'K': {
      const int mode = n.empty() || n[0] < 0 ? 0 : n[0];
      for (int c = 0; c < columns_; ++c)
        if (mode == 2 || (mode == 0 && c >= column_) || (mode == 1 && c <= column_))
          cell(row_, c) = blank();
      break;
    }
    case 'X':
      for (int c = column_; c < std::min(columns_, column_ + arg(0, 1)); ++c)
        cell(row_, c) = blank();
      break;
    case 'm':
      sgr();
      break;
    case 'r':
      top_ = clampRow(arg(0, 1) - 1);
      bottom_ = clampRow(arg(1, rows_) - 1);
      // A region needs at least two rows; anything less brings back the whole screen. On 25 rows,
      // 2;24 gives rows 1 to 23.
      if (top_ >= bottom_) {
        top_ = 0;
        bottom_ = rows_ - 1;
      }
      row_ = column_ = 0;
      break;
    case 'L':
      // Inserting lines is scrolling the part from the cursor's row to the region's end; outside
      // the region nothing moves.
      if (row_ >= top_ && row_ <= bottom_) scrollDown(row_, bottom_, arg(0, 1));
      column_ = 0;
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scrollUp(row_, bottom_, arg(0, 1));
      column_ = 0;
      break;
    case 'S':
      scrollUp(top_, bottom_, arg(0, 1));
      break;
    case 'T':
      scrollDown(top_, bottom_, arg(0, 1));
      break;
    case '@': {
      const int k = arg(0, 1);
      // From the right, so that a cell is read before it is overwritten: inserting 2 at column 5
      // moves column 5 to 7 and blanks 5 and 6.
      for (int c = columns_ - 1; c >= column_; --c)
        cell(row_, c) = c - k >= column_ ? at(row_, c - k) : blank();
      break;
    }
    case 'P': {
      const int k = arg(0, 1);
      // Closing up goes from the left for the same reason, and blanks come in at the row's end.
      for (int c = column_; c < columns_; ++c)
        cell(row_, c) = c + k < columns_ ? at(row_, c + k) : blank();
      break;
    }
    // Accepted without effect on the model; requests for a report get no answer.
    case 't':
    case 'n':
    case 'c':
    case 'h':
    case 'l':
      break;
    default:
      ++unknown_["CSI " + std::string(1, final)];
  }
}

void ScreenModel::feed(const char* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto b = static_cast<uint8_t>(data[i]);
    switch (state_) {
      case State::ground:
        // A continuation byte counts only while a character is open; the character is put once its
        // last byte is in.
        if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
          utf8_ += static_cast<char>(b);
          if (--utf8Left_ == 0) {
            const utf8::Decoded d = utf8::decode(utf8_, 0);
            if (d.length == 0)
              ++unknown_["bad UTF-8"];
            else
              put(d.codePoint);
          }
        } else if (b == bytes::kEsc) {
          // An escape in the middle of a character drops what has been gathered of it; so do a
          // control byte and an ASCII character below.
          utf8Left_ = 0;
          state_ = State::escape;
        } else if (b < bytes::kSpace || b == bytes::kDelete) {
          utf8Left_ = 0;
          if (b != bytes::kDelete) control(b);
        } else if (b < 0x80) {
          utf8Left_ = 0;
          put(b);
        } else if (const int length = utf8::sequenceLength(b); length > 1) {
          // The first byte tells the length: E2 announces three bytes, so two are still awaited.
          utf8_.assign(1, static_cast<char>(b));
          utf8Left_ = length - 1;
        } else {
          ++unknown_["bad UTF-8"];
        }
        break;
      case State::escape:
        escape(static_cast<char>(b));
        break;
      case State::csi:
        // A byte from 0x40 to 0x7E ends the sequence and names it; those before it are gathered as
        // parameters.
        if (b >= 0x40 && b <= 0x7E) {
          csi(static_cast<char>(b));
        } else {
          params_ += static_cast<char>(b);
        }
        break;
      case State::osc:
        // The text of such a string is dropped. It ends with a bell or with an escape and one more
        // byte, which the next state swallows so that it is not drawn.
        if (b == bytes::kBell) state_ = State::ground;
        if (b == bytes::kEsc) state_ = State::oscEscape;
        break;
      case State::oscEscape:
        state_ = State::ground;
        break;
      case State::charset:
        // The byte that names the character set is swallowed too; the model keeps to UTF-8.
        state_ = State::ground;
        break;
    }
  }
}

}  // namespace tildeshow::bench
