// The presenter's cursor motion: the cheapest way the terminal's own
// capabilities offer from where its cursor stands to a cell.
#include "term/presenter.h"

namespace tildeshow {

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

std::size_t Presenter::moveBytes(int row, int column) const {
  std::string scratch;
  Presenter& self = const_cast<Presenter&>(*this);
  const int r = termRow_, c = termColumn_;
  self.moveCursor(scratch, row, column);
  self.termRow_ = r;
  self.termColumn_ = c;
  return scratch.size();
}

}  // namespace tildeshow
