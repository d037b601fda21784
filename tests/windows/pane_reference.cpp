// The C++ viewer's side of the Windows tests and of the terminal's: a pane
// of tmux that shows the Windows viewer under wine or the terminal viewer
// is compared cell for cell, glyph and PC attribute, with the C++ viewer's
// screen on the PcMachine after the same keys.
//
//   pane_reference compare IMAGE PANE ROW COLUMN [--book] KEY...
//       PANE: what `tmux capture-pane -p -e -N` printed (25 rows of glyphs
//       and SGR sequences); ROW COLUMN: the pane's cursor; --book: IMAGE is
//       a book's contents, whose parts beside it are shown in place; KEY:
//       Esc Enter Backspace Tab Space Left Right Up Down Home End PgUp PgDn
//       Ins Del F1..F10, or one printable character
//
// The pane's colours are read as a 16-colour terminal shows them (30-37
// and 90-97, 40-47 and 100-107, 39 and 49 the default grey on black, 5 the
// blink bit): the terminal viewer's, and those wine's console gives the
// PC's attributes, which show the blink bit as a bright background.
// Exit status 0: equal; 1: a difference (each one listed); 2: wrong use.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

struct UsageFault {
  std::string message;
};

struct PaneCell {
  char32_t glyph = U' ';
  uint8_t attribute = 0x07;
};
using Pane = std::vector<PaneCell>;

// ANSI's colour order to the PC's (the map is its own inverse).
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's bit 7 is the terminal's blink, or wine's bright background.
struct Style {
  int foreground = 7, background = 0;
  bool blink = false, brightBackground = false;
  uint8_t attribute() const {
    return static_cast<uint8_t>(foreground | background << 4 |
                                (blink || brightBackground ? 0x80 : 0));
  }
};

void applySgr(Style& s, const std::string& parameters) {
  std::vector<int> values;
  std::stringstream in(parameters);
  for (std::string part; std::getline(in, part, ';');)
    values.push_back(part.empty() ? 0 : std::stoi(part));
  if (values.empty()) values.push_back(0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      s = Style{};
    } else if (v == 5) {
      s.blink = true;
    } else if (v == 25) {
      s.blink = false;
    } else if (v >= 30 && v <= 37) {
      s.foreground = kPcOfAnsi[v - 30];
    } else if (v >= 90 && v <= 97) {
      s.foreground = kPcOfAnsi[v - 90] | 8;
    } else if (v == 39) {
      s.foreground = 7;
    } else if (v >= 40 && v <= 47) {
      s.background = kPcOfAnsi[v - 40];
      s.brightBackground = false;
    } else if (v >= 100 && v <= 107) {
      s.background = kPcOfAnsi[v - 100];
      s.brightBackground = true;
    } else if (v == 49) {
      s.background = 0;
      s.brightBackground = false;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5 &&
               values[i + 2] < 16) {
      const int n = values[i + 2];
      const int pc = kPcOfAnsi[n & 7] | (n & 8);
      if (v == 38) {
        s.foreground = pc;
      } else {
        s.background = pc & 7;
        s.brightBackground = (n & 8) != 0;
      }
      i += 2;
    } else if (v != 1 && v != 22) {  // bold goes with the bright colours
      throw UsageFault{"the pane holds SGR " + std::to_string(v) +
                       ", which this reader does not know"};
    }
  }
}

Pane readPane(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageFault{"cannot read " + path};
  Pane pane;
  Style style;
  std::string line;
  for (int row = 0; row < kScreenRows; ++row) {
    if (!std::getline(in, line)) throw UsageFault{path + " ends before row " + std::to_string(row)};
    int column = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos)
          throw UsageFault{"an unended sequence on row " + std::to_string(row)};
        applySgr(style, line.substr(i + 2, end - i - 2));
        i = end + 1;
        continue;
      }
      const utf8::Decoded c = utf8::decode(line, i);
      if (c.length == 0) throw UsageFault{"not UTF-8 on row " + std::to_string(row)};
      i += static_cast<std::size_t>(c.length);
      if (column < kScreenColumns) pane.push_back({c.codePoint, style.attribute()});
      ++column;
    }
    // Cells past the last one printed are blanks in the last style.
    for (; column < kScreenColumns; ++column) pane.push_back({U' ', style.attribute()});
  }
  return pane;
}

int compare(const std::vector<std::string>& args) {
  std::ifstream imageFile(args[1], std::ios::binary);
  if (!imageFile) throw UsageFault{"cannot read " + args[1]};
  std::vector<uint8_t> image{std::istreambuf_iterator<char>(imageFile),
                             std::istreambuf_iterator<char>()};
  const Pane pane = readPane(args[2]);
  const int cursorRow = std::stoi(args[3]), cursorColumn = std::stoi(args[4]);
  std::vector<KeyEvent> keys;
  const bool book = args.size() > 5 && args[5] == "--book";
  for (std::size_t i = book ? 6 : 5; i < args.size(); ++i) {
    const auto k = key::named(args[i]);
    if (!k) throw UsageFault{"no key is named " + args[i]};
    keys.push_back(*k);
  }
  Scenario scenario(std::move(image));
  if (book) scenario.book(bookBeside(args[1]));
  scenario.keys(keys);
  scenario.run();
  const PcMachine& m = scenario.machine();
  int differing = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string expectedRow, paneRow;
    bool rowDiffers = false;
    for (int c = 0; c < kScreenColumns; ++c) {
      const uint8_t byte = m.character(r, c);
      const char32_t glyph = byte == 0 ? U' ' : kCp437Glyphs[byte];
      const PaneCell& got = pane[static_cast<std::size_t>(r * kScreenColumns + c)];
      expectedRow += utf8::encode(glyph);
      paneRow += utf8::encode(got.glyph);
      if (glyph == got.glyph && m.attribute(r, c) == got.attribute) continue;
      if (differing++ < 20)
        std::printf("row %d col %d: expected '%s' attr %02X, the pane shows '%s' attr %02X\n", r, c,
                    utf8::encode(glyph).c_str(), m.attribute(r, c), utf8::encode(got.glyph).c_str(),
                    got.attribute);
      rowDiffers = true;
    }
    if (rowDiffers)
      std::printf("  row %2d expected |%s|\n  row %2d the pane |%s|\n", r, expectedRow.c_str(), r,
                  paneRow.c_str());
  }
  const CursorPosition cursor = m.cursor();
  const bool sameCursor = cursor.row == cursorRow && cursor.column == cursorColumn;
  if (!sameCursor)
    std::printf("cursor: expected row %d col %d, the pane's is at row %d col %d\n", cursor.row,
                cursor.column, cursorRow, cursorColumn);
  if (differing == 0 && sameCursor)
    std::printf("the pane equals the C++ viewer's screen and cursor after %zu keys\n", keys.size());
  return differing == 0 && sameCursor ? 0 : 1;
}

}  // namespace
}  // namespace tildeshow::test

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 5 && args[0] == "compare") return tildeshow::test::compare(args);
    throw tildeshow::test::UsageFault{"usage: pane_reference compare IMAGE PANE ROW COLUMN KEY..."};
  } catch (const tildeshow::test::UsageFault& fault) {
    std::fprintf(stderr, "pane_reference: %s\n", fault.message.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pane_reference: %s\n", e.what());
    return 2;
  }
}
