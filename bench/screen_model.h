#pragma once
// A small model of an xterm-like terminal: it takes the bytes a program
// writes and keeps the cells, cursor, scroll region and current attributes,
// so that two frames can be compared (least_bytes.h counts the least output
// that turns one into the other). It depends on nothing but the platform's
// byte names and UTF-8 codec.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tildeshow::bench {

struct Attr {
  int fg = -1;  // -1: the terminal's default; 0-255 indexed; 0x1000000 | rgb direct
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const Attr&, const Attr&) = default;
};

struct Cell {
  char32_t ch = U' ';
  Attr attr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// How a cell looks: a plain blank shows only its background.
Cell lookOf(const Cell& c);

class ScreenModel {
 public:
  ScreenModel(int rows, int columns);
  void feed(const char* data, std::size_t count);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int r, int c) const { return cells_[static_cast<std::size_t>(r * columns_ + c)]; }
  std::string rowText(int r) const;  // UTF-8, trailing blanks dropped
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int regionTop() const { return top_; }
  int regionBottom() const { return bottom_; }
  const Attr& current() const { return attr_; }
  // Whether the program asked for application cursor keys (DECCKM, CSI ? 1 h):
  // a terminal then sends the cursor keys as SS3 sequences (ESC O A), else
  // as CSI ones (ESC [ A).
  bool applicationCursorKeys() const { return applicationCursorKeys_; }
  // Sequences the model does not know, by name: a non-empty map means the
  // figures for that program are not to be trusted.
  const std::map<std::string, int>& unknown() const { return unknown_; }

 private:
  // The controls a terminal knows that no document byte stands for.
  static constexpr uint8_t kShiftOut = 0x0E;
  static constexpr uint8_t kShiftIn = 0x0F;
  static constexpr uint8_t kVerticalTab = 0x0B;
  static constexpr uint8_t kFormFeed = 0x0C;

  Cell& cell(int r, int c) { return cells_[static_cast<std::size_t>(r * columns_ + c)]; }
  Cell blank() const;
  void put(char32_t ch);
  void lineFeed();
  void scrollUp(int top, int bottom, int n);
  void scrollDown(int top, int bottom, int n);
  void control(uint8_t c);
  void escape(char final);
  void csi(char final);
  void sgr();

  int rows_, columns_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool pendingWrap_ = false;
  bool autoWrap_ = true;
  bool applicationCursorKeys_ = false;
  int top_ = 0, bottom_ = 0;
  Attr attr_;
  int savedRow_ = 0, savedColumn_ = 0;
  enum class State { ground, escape, csi, osc, oscEscape, charset } state_ = State::ground;
  std::string params_;
  std::string utf8_;  // the bytes of a character so far
  int utf8Left_ = 0;  // its bytes still to come
  std::map<std::string, int> unknown_;
};

}  // namespace tildeshow::bench
