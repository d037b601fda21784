// The cells a frame writes into the console: whole rows at first, then on
// each changed row from its first changed cell to its last.

#include "wincon/console_screen.h"

#include <gtest/gtest.h>

namespace tildeshow::test {
namespace {

uint16_t cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | attribute << 8);
}

TEST(ConsoleScreen, WritesOnlyWhatChanged) {
  ConsoleCells cells{};
  cells.fill(cell(' ', 0x1F));
  ConsoleScreen screen;
  std::vector<ConsoleRun> runs = screen.frame(cells);
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kScreenRows));
  EXPECT_EQ(runs[24].row, 24);
  EXPECT_EQ(runs[24].cells.size(), static_cast<std::size_t>(kScreenColumns));
  EXPECT_TRUE(screen.frame(cells).empty());

  // Two changes on row 3: one run from the first to the last, the cells
  // between them written again.
  cells[3 * kScreenColumns + 10] = cell(0xB0, 0x4E);
  cells[3 * kScreenColumns + 12] = cell(0x01, 0x70);
  runs = screen.frame(cells);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].row, 3);
  EXPECT_EQ(runs[0].column, 10);
  ASSERT_EQ(runs[0].cells.size(), 3u);
  EXPECT_EQ(runs[0].cells[0].glyph, u'\u2591');
  EXPECT_EQ(runs[0].cells[0].attribute, 0x4E);
  EXPECT_EQ(runs[0].cells[1].glyph, u' ');
  EXPECT_EQ(runs[0].cells[1].attribute, 0x1F);
  EXPECT_EQ(runs[0].cells[2].glyph, u'\u263A');

  // After a command's output the console shows something else: adopted
  // cells are taken as shown, an invalidated screen is written whole.
  ConsoleCells other = cells;
  other[0] = cell('x', 0x07);
  screen.adopt(other);
  runs = screen.frame(cells);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].cells.size(), 1u);
  screen.invalidate();
  EXPECT_EQ(screen.frame(cells).size(), static_cast<std::size_t>(kScreenRows));
}

TEST(ConsoleScreen, EveryByteShowsItsGlyphAndNulShowsBlank) {
  EXPECT_EQ(consoleGlyph(0x00), u' ');
  EXPECT_EQ(consoleGlyph(0x7F), u'\u2302');
  EXPECT_EQ(consoleGlyph(0xDB), u'\u2588');
  EXPECT_EQ(consoleGlyph('A'), u'A');
}

}  // namespace
}  // namespace tildeshow::test
