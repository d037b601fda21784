#pragma once
// The whole screen against a literal, for the screens where the whole screen
// is the point: 25 rows of glyphs in a raw string, one line a row, each row
// without its trailing blanks. A failure names each row that differs and
// shows the whole screen as it is, ready to paste.

#include <gtest/gtest.h>

#include <string_view>

#include "support/frames.h"

namespace tildeshow::test {

// EXPECT_TRUE(screenIs(frame.cells, R"(
// <row 0>
// ...
// <row 24>
// )"));  the line break right after R"( and the one before )" are not rows.
::testing::AssertionResult screenIs(const Cells& cells, std::string_view expected);

}  // namespace tildeshow::test
