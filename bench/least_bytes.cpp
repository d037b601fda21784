/*
 * Counts bytes by searching for the cheapest path from one terminal state to another, without
 * producing any output. leastBytes sets up a Plan that writes straight onto the old frame and
 * further Plans that scroll a region first, gives each to writingCost and keeps the smallest
 * total. writingCost takes the changed rows from top to bottom and, inside a row, works out the
 * least cost for each pair of column and current attribute. Between rows it carries only the least
 * cost per attribute. The old frame is read at the new frame's rows and columns, so it must be at
 * least as large.
 */
#include "least_bytes.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace tildeshow::bench {

namespace {

// Marks a state that cannot be reached. A quarter of the range leaves room to add sequence lengths
// without wrapping round to a small, winning number.
constexpr std::size_t kInfinite = std::numeric_limits<std::size_t>::max() / 4;

std::size_t digits(int n) {
  return std::to_string(n).size();
}
// Rows and columns count from 0 here but from 1 in the sequence: row 9, column 0 is ESC [ 10 ; 1
// H, so 4 + 2 + 1 = 7 bytes.
std::size_t cupBytes(int r, int c) {
  if (r == 0 && c == 0) return 3;  // ESC [ H
  return 4 + digits(r + 1) + digits(c + 1);
}
// A move by one leaves the number out (ESC [ C); a move by 12 takes 3 + 2 = 5 bytes. n must not be
// negative, as digits would count the minus sign.
std::size_t cufBytes(int n) {
  return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n);
}
std::size_t glyphBytes(char32_t ch) {
  return utf8::encode(ch).size();
}

// Gives the length for a foreground. Backgrounds 8 to 15 need one digit more, which sgrBytes adds
// itself.
std::size_t colourParameterBytes(int colour) {
  if (colour < 0) return 2;                     // 39 / 49
  if (colour < 16) return 2;                    // 3x 9x 4x 10x (the last is 3)
  if (colour < 256) return 5 + digits(colour);  // 38;5;n
  return 17;                                    // 38;2;r;g;b at its longest
}

// The shortest SGR that changes the terminal's attributes from a to b.
std::size_t sgrBytes(const Attr& a, const Attr& b) {
  if (a == b) return 0;
  // Separators stand only between parameters: two of two digits each make 3 + 2 + 1 + 2 = 8 bytes.
  auto listBytes = [](const std::vector<std::size_t>& params) {
    std::size_t n = 3;  // ESC [ ... m
    for (std::size_t i = 0; i < params.size(); ++i) n += params[i] + (i > 0 ? 1 : 0);
    return n;
  };
  // One way is to name only what differs. Switching an attribute on takes one digit (1, 4, 5, 7),
  // switching it off two (22, 24, 25, 27).
  std::vector<std::size_t> delta;
  if (a.fg != b.fg) delta.push_back(colourParameterBytes(b.fg));
  if (a.bg != b.bg) delta.push_back(colourParameterBytes(b.bg) + (b.bg >= 8 && b.bg < 16));
  if (a.bold != b.bold) delta.push_back(b.bold ? 1 : 2);
  if (a.underline != b.underline) delta.push_back(b.underline ? 1 : 2);
  if (a.reverse != b.reverse) delta.push_back(b.reverse ? 1 : 2);
  if (a.blink != b.blink) delta.push_back(b.blink ? 1 : 2);
  // The other way is to reset and then name everything b has beyond the defaults; a negative
  // colour is the default and needs no parameter.
  std::vector<std::size_t> reset;
  if (b.fg >= 0) reset.push_back(colourParameterBytes(b.fg));
  if (b.bg >= 0) reset.push_back(colourParameterBytes(b.bg) + (b.bg >= 8 && b.bg < 16));
  if (b.bold) reset.push_back(1);
  if (b.underline) reset.push_back(1);
  if (b.reverse) reset.push_back(1);
  if (b.blink) reset.push_back(1);
  // From bold with both colours set to all defaults, the differences cost 39;49;22 = 11 bytes,
  // while the bare reset ESC [ m costs 3.
  const std::size_t fromReset = reset.empty() ? 3 : listBytes(reset) + 2;  // "0;" first
  return std::min(listBytes(delta), fromReset);
}

// A starting point for writingCost. Cells lie row after row, at r * columns + c, and the cursor is
// where it stands once the scroll, if there is one, is done.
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
  // Numbers attributes in order of first use. Entries are never removed, so a number keeps its
  // meaning from row to row and can serve as a key in state.
  auto indexOf = [&](const Attr& a) {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (attrs[i] == a) return i;
    attrs.push_back(a);
    return attrs.size() - 1;
  };
  // Least bytes spent so far for each attribute the terminal may be left in; at the start only
  // startAttr, at no cost.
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
    // An unchanged row costs nothing and leaves lastRow alone, so the next entry is counted from
    // the last row written.
    if (first < 0) continue;
    for (int c = 0; c < columns; ++c) indexOf(after.at(r, c).attr);
    // blankFrom[c]: every cell from c on is a plain blank of one background.
    std::vector<std::optional<int>> blankFrom(static_cast<std::size_t>(columns + 1));
    // Runs from the right and stops at the first cell that is not a blank in the same background,
    // so an erase from any column with a value covers only such blanks.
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
      // cup works from any position, so it is the price the other moves have to beat.
      std::size_t best = cupBytes(r, column);
      if (lastRow == r && lastColumn >= 0 && column >= lastColumn)
        best = std::min(best, cufBytes(column - lastColumn));
      if (lastRow == r) best = std::min(best, 1 + cufBytes(column));  // CR first
      // Going up can only happen for the first row written, when the cursor starts below it; later
      // rows lie further down.
      if (lastRow > r && lastRow - r <= 3)
        best = std::min(best, 1 + 3 * static_cast<std::size_t>(lastRow - r) + cufBytes(column));
      // A line feed on the bottom margin would scroll instead of just moving down. From row 3 to
      // row 5, column 0, this costs 1 + 2 = 3 bytes against 6 for cup.
      if (lastRow >= 0 && lastRow < r) {
        bool crosses = false;
        for (int k = lastRow; k < r; ++k) crosses |= k == plan.regionBottom;
        if (!crosses)
          best = std::min(best, 1 + static_cast<std::size_t>(r - lastRow) + cufBytes(column));
      }
      return best;
    };
    const std::size_t na = 64;  // more than the attributes of any row
    // dp[p][a] is the least cost of standing at column p in attribute a with every changed cell
    // before p already right; done[a] is the same for the finished row.
    std::vector<std::vector<std::size_t>> dp(static_cast<std::size_t>(columns + 1),
                                             std::vector<std::size_t>(na, kInfinite));
    std::vector<std::size_t> done(na, kInfinite);
    for (const auto& [a, cost] : state) {
      // Column 0 is tried as well as the first changed cell, since it can be cheaper to reach and
      // the cells between may be rewritten or jumped.
      for (int q : {0, first}) {
        auto& slot = dp[static_cast<std::size_t>(q)][a];
        slot = std::min(slot, cost + entryCost(q));
      }
    }
    // Every step leads to a higher column, so one pass from left to right sees each slot after its
    // last improvement.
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
          // An erase fills with the current background, so when that already matches, ESC [ K
          // alone is enough.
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
        // A space does not show its foreground, so it can go out in the current attribute for one
        // byte. Reverse or underline would show on it and rule this out.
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
          // A jump keeps the attribute. Over two unchanged cells it costs 4 bytes, so rewriting
          // them wins at 2 if no colour change is needed.
          auto& slot = dp[static_cast<std::size_t>(next)][a];
          slot = std::min(slot, here + std::min(cufBytes(next - p), cupBytes(r, next)));
        }
      }
    }
    state.clear();
    for (std::size_t a = 0; a < na; ++a)
      if (done[a] < kInfinite) state[a] = done[a];
    lastRow = r;
    // The final column depends on which path wins, so it is unknown from here on and entryCost
    // leaves out the move that relies on it.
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
  // Writing without a scroll is the figure to beat; a scroll counts only if its whole plan comes
  // out lower.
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
      // Goes one step past the last row, where match is false, so that a run reaching the bottom
      // is closed too.
      for (int i = 0; i <= rows; ++i) {
        const int from = up ? i + k : i - k;
        const bool match = i < rows && from >= 0 && from < rows && rowsEqual(from, i);
        if (match && runStart < 0) runStart = i;
        if (match || runStart < 0) continue;
        const int runEnd = i - 1;
        if (runEnd - runStart + 1 >= 3) {
          // The region takes in the rows the run comes from as well as where it lands: for k = 1
          // going up, a run on rows 2 to 9 needs region 2 to 10.
          const int top = up ? runStart : runStart - k;
          const int bottom = up ? std::min(rows - 1, runEnd + k) : runEnd;
          Plan p = plain;
          // Rows brought in by the scroll are blank in the current background; where the new frame
          // differs, writingCost charges for them.
          const Cell fill{U' ', Attr{-1, before.current().bg}};
          // Copies from before, not from p.cells, so no row is read after it has been overwritten.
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
          // Scrolling up takes one line feed per row, down a two-byte reverse index. Setting
          // region 2 to 10 costs 7, reaching row 10 from home 7 and one line feed 1, so 15 bytes.
          p.cost = (regionSet || whole ? 0 : 4 + digits(top + 1) + digits(bottom + 1)) + reach +
                   static_cast<std::size_t>(k) * (up ? 1 : 2);
          p.regionTop = top;
          p.regionBottom = bottom;
          p.cursorRow = at;
          p.cursorColumn = reach == 3 || reach == 0 ? fromColumn : 0;
          best = std::min(best, writingCost(p, after, before.current()));
        }
        // Each run makes a plan of its own; scrolls of several runs are not combined.
        runStart = -1;
      }
    }
  }
  return best;
}

}  // namespace tildeshow::bench
