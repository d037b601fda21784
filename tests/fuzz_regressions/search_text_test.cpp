// A search text in the markup that holds a NUL: the field keeps its form, so
// nothing after the NUL lingers to come back when the text is edited.

#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

TEST(SearchTextWithNul, FieldKeepsItsFormAndEditingShowsNothingOfTheRest) {
  Scenario s({std::string("~/{ab\0cd}", 9), "ab here"});
  s.keys({key::ch('f'), key::right, key::right, key::del}).run();
  ASSERT_GE(s.frames().size(), 4U);
  const Frame& opened = s.frames()[s.frames().size() - 4];
  EXPECT_TRUE(opened.state.searchField.wellFormed());
  EXPECT_EQ(opened.state.searchField.text(), "AB");
  // Del at the end of the text pulls in what follows it: nothing.
  const Frame& deleted = s.frames().back();
  EXPECT_TRUE(deleted.state.searchField.wellFormed());
  EXPECT_EQ(deleted.state.searchField.text(), "AB");
  EXPECT_EQ(s.rowText(24).substr(15), "AB");
}

}  // namespace
}  // namespace tildeshow::test
