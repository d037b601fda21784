#include "screen_model.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tildeshow::bench {

Cell lookOf(const Cell& c) {
  if ((c.ch == U' ' || c.ch == 0) && !c.attr.underline && !c.attr.reverse)
    return Cell{U' ', Attr{-1, c.attr.bg}};
  return c;
}

ScreenModel::ScreenModel(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      bottom_(rows - 1) {}

Cell ScreenModel::blank() const {
  return Cell{U' ', Attr{-1, attr_.bg}};
}  // bce

std::string ScreenModel::rowText(int r) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) {
    const char32_t ch = at(r, c).ch;
    if (ch < 0x80) {
      s += static_cast<char>(ch);
    } else if (ch < 0x800) {
      s += static_cast<char>(0xC0 | (ch >> 6));
      s += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (ch >> 12));
      s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void ScreenModel::scrollUp(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = top; r < bottom; ++r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = at(r + 1, c);
    for (int c = 0; c < columns_; ++c) cell(bottom, c) = blank();
  }
}

void ScreenModel::scrollDown(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = bottom; r > top; --r)
      for (int c = 0; c < columns_; ++c) cell(r, c) = at(r - 1, c);
    for (int c = 0; c < columns_; ++c) cell(top, c) = blank();
  }
}

void ScreenModel::lineFeed() {
  pendingWrap_ = false;
  if (row_ == bottom_) {
    scrollUp(top_, bottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void ScreenModel::put(char32_t ch) {
  if (pendingWrap_) {
    column_ = 0;
    lineFeed();
  }
  cell(row_, column_) = Cell{ch, attr_};
  if (column_ == columns_ - 1) {
    pendingWrap_ = autoWrap_;
  } else {
    ++column_;
  }
}

void ScreenModel::control(char c) {
  switch (c) {
    case '\r':
      column_ = 0;
      pendingWrap_ = false;
      break;
    case '\n':
    case '\v':
    case '\f':
      lineFeed();
      break;
    case '\b':
      if (column_ > 0) --column_;
      pendingWrap_ = false;
      break;
    case '\t':
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      break;
    case '\a':
    case 0x0E:
    case 0x0F:
      break;
    default:
      ++unknown_["control " + std::to_string(static_cast<int>(c))];
  }
}

void ScreenModel::escape(char final) {
  state_ = State::ground;
  switch (final) {
    case '[':
      state_ = State::csi;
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
    auto extended = [&](int& target) {
      if (i + 2 < n.size() && n[i + 1] == 5) {
        target = n[i + 2];
        i += 2;
      } else if (i + 4 < n.size() && n[i + 1] == 2) {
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
  auto arg = [&](std::size_t i, int dflt) { return i < n.size() && n[i] > 0 ? n[i] : dflt; };
  auto clampRow = [&](int r) { return std::clamp(r, 0, rows_ - 1); };
  auto clampColumn = [&](int c) { return std::clamp(c, 0, columns_ - 1); };
  if (priv) {
    if (final == 'h' || final == 'l') {
      for (int mode : n) {
        if (mode == 7) autoWrap_ = final == 'h';
        if (mode == 1049 || mode == 47 || mode == 1047) {
          for (Cell& c : cells_) c = Cell{};
        }
      }
      return;
    }
    ++unknown_["CSI ? " + std::string(1, final)];
    return;
  }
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
      const int mode = n.empty() || n[0] < 0 ? 0 : n[0];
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
      if (top_ >= bottom_) {
        top_ = 0;
        bottom_ = rows_ - 1;
      }
      row_ = column_ = 0;
      break;
    case 'L':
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
      for (int c = columns_ - 1; c >= column_; --c)
        cell(row_, c) = c - k >= column_ ? at(row_, c - k) : blank();
      break;
    }
    case 'P': {
      const int k = arg(0, 1);
      for (int c = column_; c < columns_; ++c)
        cell(row_, c) = c + k < columns_ ? at(row_, c + k) : blank();
      break;
    }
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

void ScreenModel::feed(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::ground:
        if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
          utf8_ = (utf8_ << 6) | (b & 0x3F);
          if (--utf8Left_ == 0) put(utf8_);
        } else if (b == 0x1B) {
          utf8Left_ = 0;
          state_ = State::escape;
        } else if (b < 0x20 || b == 0x7F) {
          utf8Left_ = 0;
          if (b != 0x7F) control(static_cast<char>(b));
        } else if (b < 0x80) {
          utf8Left_ = 0;
          put(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_ = b & 0x1F;
          utf8Left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_ = b & 0x0F;
          utf8Left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
          utf8_ = b & 0x07;
          utf8Left_ = 3;
        } else {
          ++unknown_["bad UTF-8"];
        }
        break;
      case State::escape:
        escape(static_cast<char>(b));
        break;
      case State::csi:
        if (b >= 0x40 && b <= 0x7E) {
          csi(static_cast<char>(b));
        } else {
          params_ += static_cast<char>(b);
        }
        break;
      case State::osc:
        if (b == 0x07) state_ = State::ground;
        if (b == 0x1B) state_ = State::oscEscape;
        break;
      case State::oscEscape:
        state_ = State::ground;
        break;
      case State::charset:
        state_ = State::ground;
        break;
    }
  }
}

// --- the least output --------------------------------------------------------

namespace {

constexpr std::size_t kInfinite = std::numeric_limits<std::size_t>::max() / 4;

std::size_t digits(int n) {
  return std::to_string(n).size();
}
std::size_t cupBytes(int r, int c) {
  if (r == 0 && c == 0) return 3;  // ESC [ H
  return 4 + digits(r + 1) + digits(c + 1);
}
std::size_t cufBytes(int n) {
  return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n);
}
std::size_t glyphBytes(char32_t ch) {
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

std::size_t colourParameterBytes(int colour) {
  if (colour < 0) return 2;                     // 39 / 49
  if (colour < 16) return 2;                    // 3x 9x 4x 10x (the last is 3)
  if (colour < 256) return 5 + digits(colour);  // 38;5;n
  return 17;                                    // 38;2;r;g;b at its longest
}

// The shortest SGR that changes the terminal's attributes from a to b.
std::size_t sgrBytes(const Attr& a, const Attr& b) {
  if (a == b) return 0;
  auto listBytes = [](const std::vector<std::size_t>& params) {
    std::size_t n = 3;  // ESC [ ... m
    for (std::size_t i = 0; i < params.size(); ++i) n += params[i] + (i > 0 ? 1 : 0);
    return n;
  };
  std::vector<std::size_t> delta;
  if (a.fg != b.fg) delta.push_back(colourParameterBytes(b.fg));
  if (a.bg != b.bg) delta.push_back(colourParameterBytes(b.bg) + (b.bg >= 8 && b.bg < 16));
  if (a.bold != b.bold) delta.push_back(b.bold ? 1 : 2);
  if (a.underline != b.underline) delta.push_back(b.underline ? 1 : 2);
  if (a.reverse != b.reverse) delta.push_back(b.reverse ? 1 : 2);
  if (a.blink != b.blink) delta.push_back(b.blink ? 1 : 2);
  std::vector<std::size_t> reset;
  if (b.fg >= 0) reset.push_back(colourParameterBytes(b.fg));
  if (b.bg >= 0) reset.push_back(colourParameterBytes(b.bg) + (b.bg >= 8 && b.bg < 16));
  if (b.bold) reset.push_back(1);
  if (b.underline) reset.push_back(1);
  if (b.reverse) reset.push_back(1);
  if (b.blink) reset.push_back(1);
  const std::size_t fromReset = reset.empty() ? 3 : listBytes(reset) + 2;  // "0;" first
  return std::min(listBytes(delta), fromReset);
}

struct Plan {
  std::vector<Cell> cells;  // what the terminal shows before the writing
  int regionTop, regionBottom;
  int cursorRow, cursorColumn;
  std::size_t cost;  // bytes spent before the writing (the scroll)
};

std::size_t writingCost(const Plan& plan, const ScreenModel& after, const Attr& startAttr) {
  const int rows = after.rows();
  const int columns = after.columns();
  // Cost of each attribute the writing can be in at the end of a row.
  std::vector<Attr> attrs{startAttr};
  auto indexOf = [&](const Attr& a) {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (attrs[i] == a) return i;
    attrs.push_back(a);
    return attrs.size() - 1;
  };
  std::map<std::size_t, std::size_t> state{{0, 0}};
  int lastRow = plan.cursorRow;
  int lastColumn = plan.cursorColumn;  // known only until the first row is written
  int lastChangedRow = -1, lastChangedColumn = -1;
  for (int r = 0; r < rows; ++r) {
    std::vector<bool> changed(static_cast<std::size_t>(columns));
    int first = -1;
    for (int c = 0; c < columns; ++c) {
      const Cell& was = plan.cells[static_cast<std::size_t>(r * columns + c)];
      changed[static_cast<std::size_t>(c)] = !(lookOf(was) == lookOf(after.at(r, c)));
      if (changed[static_cast<std::size_t>(c)]) {
        if (first < 0) first = c;
        lastChangedRow = r;
        lastChangedColumn = c;
      }
    }
    if (first < 0) continue;
    for (int c = 0; c < columns; ++c) indexOf(after.at(r, c).attr);
    // blankFrom[c]: every cell from c on is a plain blank of one background.
    std::vector<std::optional<int>> blankFrom(static_cast<std::size_t>(columns + 1));
    for (int c = columns - 1; c >= 0; --c) {
      const Cell look = lookOf(after.at(r, c));
      if (look.ch != U' ' || look.attr.fg != -1) break;
      if (c < columns - 1 && blankFrom[static_cast<std::size_t>(c + 1)] &&
          *blankFrom[static_cast<std::size_t>(c + 1)] != look.attr.bg)
        break;
      blankFrom[static_cast<std::size_t>(c)] = look.attr.bg;
    }
    // Entering the row: cup, or CR and line feeds when no scroll margin is crossed.
    auto entryCost = [&](int column) {
      std::size_t best = cupBytes(r, column);
      if (lastRow == r && lastColumn >= 0 && column >= lastColumn)
        best = std::min(best, cufBytes(column - lastColumn));
      if (lastRow == r) best = std::min(best, 1 + cufBytes(column));  // CR first
      if (lastRow > r && lastRow - r <= 3)
        best = std::min(best, 1 + 3 * static_cast<std::size_t>(lastRow - r) + cufBytes(column));
      if (lastRow >= 0 && lastRow < r) {
        bool crosses = false;
        for (int k = lastRow; k < r; ++k) crosses |= k == plan.regionBottom;
        if (!crosses)
          best = std::min(best, 1 + static_cast<std::size_t>(r - lastRow) + cufBytes(column));
      }
      return best;
    };
    const std::size_t na = 64;  // more than the attributes of any row
    std::vector<std::vector<std::size_t>> dp(static_cast<std::size_t>(columns + 1),
                                             std::vector<std::size_t>(na, kInfinite));
    std::vector<std::size_t> done(na, kInfinite);
    for (const auto& [a, cost] : state) {
      for (int q : {0, first}) {
        auto& slot = dp[static_cast<std::size_t>(q)][a];
        slot = std::min(slot, cost + entryCost(q));
      }
    }
    for (int p = 0; p <= columns; ++p) {
      for (std::size_t a = 0; a < attrs.size() && a < na; ++a) {
        const std::size_t here = dp[static_cast<std::size_t>(p)][a];
        if (here >= kInfinite) continue;
        int next = -1;
        for (int c = p; c < columns; ++c)
          if (changed[static_cast<std::size_t>(c)]) {
            next = c;
            break;
          }
        if (next < 0) {
          done[a] = std::min(done[a], here);
          continue;
        }
        // Erase to the end of the line in a background of the blanks.
        if (const auto bg = blankFrom[static_cast<std::size_t>(p)]) {
          const Attr& cur = attrs[a];
          if (cur.bg == *bg && !cur.reverse) {
            done[a] = std::min(done[a], here + 3);
          } else {
            const Attr plain{-1, *bg};
            const std::size_t b = indexOf(plain);
            if (b < na) done[b] = std::min(done[b], here + sgrBytes(cur, plain) + 3);
          }
        }
        // Write the cell at p.
        const Cell& t = after.at(r, p);
        const Cell look = lookOf(t);
        const Attr& cur = attrs[a];
        std::size_t write = kInfinite;
        std::size_t to = a;
        if (look.ch == U' ' && look.attr.fg == -1 && cur.bg == look.attr.bg && !cur.reverse &&
            !cur.underline) {
          write = here + 1;
        } else {
          to = indexOf(t.attr);
          write = here + sgrBytes(cur, t.attr) + glyphBytes(t.ch);
        }
        if (to < na) {
          auto& slot = dp[static_cast<std::size_t>(p + 1)][to];
          slot = std::min(slot, write);
        }
        // Jump over unchanged cells to the next changed one.
        if (!changed[static_cast<std::size_t>(p)]) {
          auto& slot = dp[static_cast<std::size_t>(next)][a];
          slot = std::min(slot, here + std::min(cufBytes(next - p), cupBytes(r, next)));
        }
      }
    }
    state.clear();
    for (std::size_t a = 0; a < na; ++a)
      if (done[a] < kInfinite) state[a] = done[a];
    lastRow = r;
    lastColumn = -1;
  }
  std::size_t best = kInfinite;
  for (const auto& [a, cost] : state) best = std::min(best, cost);
  const bool cursorThere =
      lastChangedRow >= 0
          ? after.cursorRow() == lastChangedRow && after.cursorColumn() == lastChangedColumn + 1
          : after.cursorRow() == plan.cursorRow && after.cursorColumn() == plan.cursorColumn;
  std::size_t cursorMove = cursorThere ? 0 : cupBytes(after.cursorRow(), after.cursorColumn());
  if (!cursorThere && lastChangedRow >= 0 && after.cursorRow() == lastChangedRow &&
      after.cursorColumn() > lastChangedColumn + 1)
    cursorMove = std::min(cursorMove, cufBytes(after.cursorColumn() - lastChangedColumn - 1));
  return plan.cost + best + cursorMove;
}

}  // namespace

int changedCells(const ScreenModel& before, const ScreenModel& after) {
  int n = 0;
  for (int r = 0; r < after.rows(); ++r)
    for (int c = 0; c < after.columns(); ++c)
      n += !(lookOf(before.at(r, c)) == lookOf(after.at(r, c)));
  return n;
}

std::size_t leastBytes(const ScreenModel& before, const ScreenModel& after) {
  const int rows = after.rows();
  const int columns = after.columns();
  Plan plain;
  plain.cells.resize(static_cast<std::size_t>(rows * columns));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      plain.cells[static_cast<std::size_t>(r * columns + c)] = before.at(r, c);
  plain.regionTop = before.regionTop();
  plain.regionBottom = before.regionBottom();
  plain.cursorRow = before.cursorRow();
  plain.cursorColumn = before.cursorColumn();
  plain.cost = 0;
  std::size_t best = writingCost(plain, after, before.current());

  auto rowsEqual = [&](int beforeRow, int afterRow) {
    for (int c = 0; c < columns; ++c)
      if (!(lookOf(before.at(beforeRow, c)) == lookOf(after.at(afterRow, c)))) return false;
    return true;
  };
  // Scrolls of a region by up to three rows, where they bring at least three
  // rows into place.
  for (int k = 1; k <= 3; ++k) {
    for (const bool up : {true, false}) {
      int runStart = -1;
      for (int i = 0; i <= rows; ++i) {
        const int from = up ? i + k : i - k;
        const bool match = i < rows && from >= 0 && from < rows && rowsEqual(from, i);
        if (match && runStart < 0) runStart = i;
        if (match || runStart < 0) continue;
        const int runEnd = i - 1;
        if (runEnd - runStart + 1 >= 3) {
          const int top = up ? runStart : runStart - k;
          const int bottom = up ? std::min(rows - 1, runEnd + k) : runEnd;
          Plan p = plain;
          const Cell fill{U' ', Attr{-1, before.current().bg}};
          for (int r = top; r <= bottom; ++r) {
            const int src = up ? r + k : r - k;
            for (int c = 0; c < columns; ++c)
              p.cells[static_cast<std::size_t>(r * columns + c)] =
                  src >= top && src <= bottom ? before.at(src, c) : fill;
          }
          const bool regionSet = before.regionTop() == top && before.regionBottom() == bottom;
          const bool whole = top == 0 && bottom == rows - 1;
          // The scroll goes where the cursor's row is the margin; its column
          // does not matter. Setting margins homes the cursor.
          const int at = up ? bottom : top;
          const int fromRow = regionSet || whole ? before.cursorRow() : 0;
          const int fromColumn = regionSet || whole ? before.cursorColumn() : 0;
          const std::size_t reach = fromRow == at ? 0 : fromRow == at + 1 ? 3 : cupBytes(at, 0);
          p.cost = (regionSet || whole ? 0 : 4 + digits(top + 1) + digits(bottom + 1)) + reach +
                   static_cast<std::size_t>(k) * (up ? 1 : 2);
          p.regionTop = top;
          p.regionBottom = bottom;
          p.cursorRow = at;
          p.cursorColumn = reach == 3 || reach == 0 ? fromColumn : 0;
          best = std::min(best, writingCost(p, after, before.current()));
        }
        runStart = -1;
      }
    }
  }
  return best;
}

}  // namespace tildeshow::bench
