#include "support/screen_compare.h"

#include <string>
#include <vector>

namespace tildeshow::test {

namespace {

std::vector<std::string> rowsOf(std::string_view text) {
  if (text.starts_with('\n')) text.remove_prefix(1);
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string> rows;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    std::string row(text.substr(at, end == std::string_view::npos ? end : end - at));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(std::move(row));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return rows;
}

}  // namespace

::testing::AssertionResult screenIs(const Cells& cells, std::string_view expected) {
  const std::vector<std::string> rows = rowsOf(expected);
  std::string differences;
  for (int r = 0; r < kScreenRows; ++r) {
    const std::string got = rowText(cells, r);
    const std::string want = r < static_cast<int>(rows.size()) ? rows[r] : std::string();
    if (got != want)
      differences +=
          "row " + std::to_string(r) + ":\n  expected |" + want + "|\n  shown    |" + got + "|\n";
  }
  if (rows.size() != static_cast<std::size_t>(kScreenRows))
    differences += "the expected screen has " + std::to_string(rows.size()) + " rows, not 25\n";
  if (differences.empty()) return ::testing::AssertionSuccess();
  std::string shown;
  for (int r = 0; r < kScreenRows; ++r) shown += rowText(cells, r) + "\n";
  return ::testing::AssertionFailure() << "the screen differs:\n"
                                       << differences << "the screen shown:\n"
                                       << shown;
}

}  // namespace tildeshow::test
