// The markup checks: one fixture with one of each warning, and a clean
// document that uses every kind of markup as meant.

#include "authoring/markup_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/source_text.h"

namespace tildeshow {
namespace {

std::vector<MarkupWarning> check(const std::string& source) {
  const SourceText text = convertSource(std::vector<uint8_t>(source.begin(), source.end()), {});
  EXPECT_EQ(text.error, "");
  return checkMarkup(text.text, text.sourceColumns);
}

struct Expected {
  uint32_t line;
  uint32_t column;
  const char* words;  // a part of the message that names the fault
};

TEST(MarkupCheck, OneOfEachWarning) {
  std::string source =
      "~/Y is no command\n"  // 1: unknown command
      "go ~/T\n"             // 2: go to the top on the first page
      "run ~/X{dir}\n"       // 3: run on the first page
      "find ~/{word}\n"      // 4: search on the first page
      "~/H{Open title\n"     // 5: no closing brace
      "~/F{" +
      std::string(64, 's') + "}\n" +           // 6: status text over 63
      "~/H{" + std::string(81, 't') + "}\n" +  // 7: title over 80
      "a ~5 alone\n"                           // 8: a lone hexadecimal digit
      "~#x marks nothing an F key reaches\n"   // 9: non-digit label
      "jump ~/4\n"                             // 10: no marker ~#4
      "\t" +
      std::string(72, '.') + "~4E late\n" +  // 11: colour beyond the 80th cell
      std::string(18, '-') + " ~1F cut\n" +  // 12: cut by the 20-column scroll
      "~/F{no close either\n";               // 13
  // Lines 14-24 keep the last lines off the first page, then a clean ~/T.
  for (int i = 0; i < 11; ++i) source += "filler\n";
  source += "~/T is fine here\n";

  const std::vector<Expected> expected = {
      {1, 1, "~/Y\" is no command"},
      {2, 4, "first page"},
      {3, 5, "first page"},
      {4, 6, "first page"},
      {5, 1, "no closing brace"},
      {6, 1, "64 characters"},
      {7, 1, "81 characters"},
      {8, 3, "single hexadecimal digit"},
      {9, 1, "cannot be reached"},
      {10, 6, "no marker \"~#4\""},
      {11, 74, "beyond the 80th cell"},
      {12, 20, "crosses column 21"},
      {13, 1, "no closing brace"},
  };
  const auto warnings = check(source);
  ASSERT_EQ(warnings.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(warnings[i].line, expected[i].line) << warnings[i].message;
    EXPECT_EQ(warnings[i].column, expected[i].column) << warnings[i].message;
    EXPECT_NE(warnings[i].message.find(expected[i].words), std::string::npos)
        << "line " << expected[i].line << ": " << warnings[i].message;
  }
}

TEST(MarkupCheck, CleanDocumentHasNoWarnings) {
  std::string source =
      "~1F~/H{A clean tour}~/F{F1 menu  F2 colours  Esc quits}\n"
      "~#1Menu: press ~~ for a tilde, ~{braces} show as text\n"
      "~/P~4E in colour ~1F back, ~/Ohidden~/N shown\n"
      "~/S~/B~/R~/Q~/W~/U\n"
      "~/D and ~/0 to label 0, ~/1 to label 1\n"
      "~#0Label 0 at the start of its line\n";
  for (int i = 0; i < 20; ++i) source += "filler\n";
  source += "~/T~/Z~/X{dir}~/{word} past the first page\n";
  // Markup beyond 80 ordinary characters that never acts: a doubled tilde and
  // a label marker are fine there (labels are found by the jump, not drawn).
  source += std::string(80, '=') + "~~~#1\n";
  const auto warnings = check(source);
  for (const auto& w : warnings) ADD_FAILURE() << w.line << ":" << w.column << ": " << w.message;
}

TEST(MarkupCheck, ColumnsCountCellsNotBytes) {
  // Markup takes no cell: a colour code after 79 characters and other
  // sequences still stands in the 80th cell and acts.
  const std::string line = "~/H{x}~1F" + std::string(79, 'a') + "~4E~1F\n";
  EXPECT_TRUE(check(line).empty());
  // A doubled tilde takes one cell.
  const auto late = check("~~" + std::string(79, 'a') + "~4E\n");
  ASSERT_EQ(late.size(), 1u);
  EXPECT_NE(late[0].message.find("80th cell"), std::string::npos);
}

}  // namespace
}  // namespace tildeshow
