// The presenter's cursor motion: the cheapest way the terminal's own
// capabilities offer from where its cursor stands to a cell.
#include <algorithm>
#include <cstdio>

#include "term/presenter.h"

namespace tildeshow {

std::string_view Presenter::moveRight(int columns) const {
  // Expanding a capability is slow next to a frame: each is made once.
  if (columns >= 0 && columns < static_cast<int>(rightCache_.size())) {
    std::string& cached = rightCache_[static_cast<std::size_t>(columns)];
    if (cached.empty()) cached = options_.moveRight(columns);
    return cached;
  }
  rightScratch_ = options_.moveRight(columns);
  return rightScratch_;
}

std::string_view Presenter::moveTo(int row, int column) const {
  const bool onScreen = row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
  if (options_.moveTo) {
    if (onScreen) {
      MadeText& made = moveAt_[static_cast<std::size_t>(row * kScreenColumns + column)];
      if (made.size == 0) {
        const std::string text = options_.moveTo(row, column);
        if (text.empty() || text.size() > UINT8_MAX || movesMade_.size() > UINT16_MAX) {
          moveScratch_ = text;
          return moveScratch_;
        }
        made = {static_cast<uint16_t>(movesMade_.size()), static_cast<uint8_t>(text.size())};
        movesMade_ += text;
      }
      return std::string_view(movesMade_).substr(made.offset, made.size);
    }
    moveScratch_ = options_.moveTo(row, column);
    return moveScratch_;
  }
  // ECMA-48 CUP, from 1.
  char text[32];
  const int size = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  moveScratch_.assign(text, static_cast<std::size_t>(size));
  return moveScratch_;
}

Presenter::Move Presenter::planMove(int row, int column) const {
  const std::string_view absolute = moveTo(row, column);
  Move best{Move::Kind::absolute, absolute.size(), absolute};
  if (options_.moveRight && termRow_ == row && termColumn_ >= 0 && column > termColumn_) {
    const std::string_view right = moveRight(column - termColumn_);
    if (!right.empty() && right.size() < best.size) best = {Move::Kind::right, right.size(), right};
  }
  // From the first column on, where the row is reached at its start.
  const auto toColumn = [&] { return column > 0 ? moveRight(column).size() : 0; };
  // Down a row or two from a known row, by carriage return and line downs,
  // as long as none of them is on the scroll region's bottom row (it would
  // scroll).
  const int down = row - termRow_;
  const int bottom = regionTop_ < 0 || regionBottom_ < 0 ? rows_ - 1 : regionBottom_;
  if (!options_.carriageReturn.empty() && !options_.lineDown.empty() && termRow_ >= 0 &&
      down >= 0 && down <= 2 && (column == 0 || options_.moveRight) &&
      !(termRow_ <= bottom && bottom < row) && regionTop_ != kRegionUnknown) {
    const std::size_t size = options_.carriageReturn.size() +
                             static_cast<std::size_t>(down) * options_.lineDown.size() + toColumn();
    if (size < best.size) best = {Move::Kind::down, size, {}};
  }
  // Up a row or two: cuu1 never scrolls.
  if (!options_.carriageReturn.empty() && !options_.lineUp.empty() && termRow_ >= 0 && down < 0 &&
      down >= -2 && (column == 0 || options_.moveRight)) {
    const std::size_t size = options_.carriageReturn.size() +
                             static_cast<std::size_t>(-down) * options_.lineUp.size() + toColumn();
    if (size < best.size) best = {Move::Kind::up, size, {}};
  }
  return best;
}

void Presenter::moveCursor(std::string& out, int row, int column) {
  if (termRow_ == row && termColumn_ == column) return;
  makeMove(out, planMove(row, column), row, column);
}

void Presenter::makeMove(std::string& out, const Move& move, int row, int column) {
  switch (move.kind) {
    case Move::Kind::absolute:
    case Move::Kind::right:
      out += move.text;
      break;
    case Move::Kind::down:
    case Move::Kind::up: {
      out += options_.carriageReturn;
      const std::string& line = move.kind == Move::Kind::down ? options_.lineDown : options_.lineUp;
      for (int i = row - termRow_; i != 0; i += i > 0 ? -1 : 1) out += line;
      if (column > 0) out += moveRight(column);
      break;
    }
  }
  termRow_ = row;
  termColumn_ = column;
}

}  // namespace tildeshow
