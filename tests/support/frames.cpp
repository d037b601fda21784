#include "support/frames.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow::test {

Cells cellsOf(const PcMachine& machine) {
  Cells cells{};
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      cells[static_cast<std::size_t>(r * kScreenColumns + c)] = machine.cell(r, c);
  return cells;
}

std::string glyph(uint8_t byte) {
  return utf8::encode(kCp437Glyphs[byte]);
}

std::string rowGlyphs(const Cells& cells, int row) {
  std::string out;
  for (int c = 0; c < kScreenColumns; ++c) out += glyph(charAt(cells, row, c));
  return out;
}

std::string rowText(const Cells& cells, int row) {
  std::string out = rowGlyphs(cells, row);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string rowBytes(const Cells& cells, int row) {
  std::string out;
  for (int c = 0; c < kScreenColumns; ++c) {
    const uint8_t ch = charAt(cells, row, c);
    out.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool sameRows(const Cells& a, const Cells& b, int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      if (a[static_cast<std::size_t>(r * kScreenColumns + c)] !=
          b[static_cast<std::size_t>(r * kScreenColumns + c)])
        return false;
  return true;
}

std::vector<std::string> numberedLines(int count, int first) {
  std::vector<std::string> lines;
  for (int i = first; i < first + count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

}  // namespace tildeshow::test
