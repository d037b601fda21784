// Plain text: every tilde stored as the literal tilde, shown as it stands.

#include "authoring/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow {
namespace {

TEST(PlainText, EveryTildeIsDoubled) {
  EXPECT_EQ(escapeTildes(""), "");
  EXPECT_EQ(escapeTildes("no tilde"), "no tilde");
  EXPECT_EQ(escapeTildes("cd ~/projects"), "cd ~~/projects");
  EXPECT_EQ(escapeTildes("~~"), "~~~~");
  EXPECT_EQ(escapeTildes("é~\xE9"), "é~~\xE9");  // other bytes, UTF-8 or not, stay
}

TEST(PlainText, TheViewerShowsEveryTildeAsItStands) {
  // Lines that would be markup: a command, a colour, labels, braces, a
  // lone hexadecimal digit, a tilde at the end of the line.
  const std::vector<std::string> lines = {
      "cd ~/projects",
      "see ~ab12 and ~1F or ~4e",
      "~#1 ~/Q ~/H{title} ~{x} ~5 items",
      "~~ ~~~ ~",
      "~",
  };
  std::vector<std::string> stored;
  for (const std::string& line : lines) stored.push_back(escapeTildes(line));
  test::Scenario viewer(stored);
  viewer.run();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(viewer.rowText(row), lines[i]) << "row " << row;
    for (int column = 0; column < 80; ++column)
      ASSERT_EQ(viewer.attr(row, column), 0x1F) << "row " << row << ", column " << column;
  }
  EXPECT_FALSE(viewer.quit());  // the "~/Q" did not act
}

}  // namespace
}  // namespace tildeshow
