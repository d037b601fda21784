#include "support/screen_of_bytes.h"

#include <cctype>
#include <cstdio>

namespace tildeshow::test {

std::string ScreenOfBytes::text(int r) const {
  std::string glyphs;
  for (int c = 0; c < kScreenColumns; ++c) {
    const std::string& cell = cells[static_cast<std::size_t>(r * kScreenColumns + c)];
    glyphs += cell.substr(cell.find(':') + 1);
  }
  return glyphs;
}

void ScreenOfBytes::feed(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.compare(i, 2, "\x1b]") == 0) {  // OSC ... BEL
      const std::size_t end = bytes.find('\a', i);
      if (end == std::string::npos) break;
      const std::string text = bytes.substr(i + 2, end - i - 2);
      if (text.starts_with("2;")) title = text.substr(2);
      i = end + 1;
      continue;
    }
    if (bytes[i] == '\x1b') {
      std::size_t j = i + 2;  // after ESC [
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        ++j;
      const std::string parameters = bytes.substr(i + 2, j - i - 2);
      if (j >= bytes.size()) break;
      if (bytes[j] == 'H') {
        int r = 1, c = 1;
        std::sscanf(parameters.c_str(), "%d;%d", &r, &c);
        row = r - 1;
        column = c - 1;
      } else if (bytes[j] == 'J') {
        cells.fill(" ");
      } else if (bytes[j] == 'm') {
        style = parameters;
      }
      i = j + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (column < kScreenColumns)
      cells[static_cast<std::size_t>(row * kScreenColumns + column++)] =
          style + ":" + bytes.substr(i, length);
    i += length;
  }
}

}  // namespace tildeshow::test
