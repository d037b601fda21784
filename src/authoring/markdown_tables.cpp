// Tables: drawn in box characters, each column as wide as its widest cell
// where the width allows, cells wrapped within their columns; a table of
// too many columns for the width, as a line of its cells per row.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {
namespace {

size_t longestWord(const Cells& cells) {
  size_t longest = 0, word = 0;
  for (const Cell& cell : cells) {
    word = cell.c == U' ' ? 0 : word + 1;
    longest = std::max(longest, word);
  }
  return longest;
}

// Columns that fit get their width. The others share what is left, each
// at least as wide as its longest word while the room holds all such
// words, so that a word is split only where nothing else would do.
std::vector<size_t> columnWidths(const std::vector<std::vector<Cells>>& rows, size_t columns,
                                 size_t room) {
  std::vector<size_t> natural(columns, 1), least(columns, 1);
  for (const auto& row : rows) {
    for (size_t c = 0; c < columns; ++c) {
      natural[c] = std::max(natural[c], row[c].size());
      least[c] = std::max(least[c], longestWord(row[c]));
    }
  }
  size_t leastCells = 0;
  for (size_t c = 0; c < columns; ++c) leastCells += least[c];
  if (leastCells > room) {
    least.assign(columns, 0);
    leastCells = 0;
  }
  // The narrow first, each an even share of the room that is left but at
  // least its least and at most its natural width, so that what the narrow
  // do not take goes to the wide; the room of the later ones' least is kept.
  std::vector<size_t> order(columns);
  for (size_t c = 0; c < columns; ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return natural[a] < natural[b]; });
  std::vector<size_t> widths(columns);
  size_t left = room;
  size_t laterLeast = leastCells;
  for (size_t k = 0; k < columns; ++k) {
    const size_t c = order[k];
    laterLeast -= least[c];
    const size_t share = left / (columns - k);
    widths[c] = std::min({natural[c], std::max(share, least[c]), left - laterLeast});
    left -= widths[c];
  }
  return widths;
}

}  // namespace

bool Renderer::enterTablePart(MD_BLOCKTYPE type, void* detail) {
  switch (type) {
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (table_.rows.size() == 1)
        table_.aligns.push_back(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
      beginInline(theme_.body);
      return true;
    case MD_BLOCK_TR:
      table_.rows.emplace_back();
      return true;
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
      return true;
    default:
      return false;
  }
}

bool Renderer::leaveTablePart(MD_BLOCKTYPE type) {
  switch (type) {
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (!table_.rows.empty()) table_.rows.back().push_back(takeInline());
      return true;
    case MD_BLOCK_THEAD:
      table_.headRows = table_.rows.size();
      return true;
    case MD_BLOCK_TABLE:
      emitTable();
      needBlank_ = true;
      return true;
    default:
      return false;
  }
}

void Renderer::emitTable() {
  Table& t = table_;
  size_t columns = t.aligns.size();
  for (const auto& row : t.rows) columns = std::max(columns, row.size());
  if (columns == 0) return;
  for (auto& row : t.rows) row.resize(columns);
  t.aligns.resize(columns, MD_ALIGN_DEFAULT);
  const size_t room = ruleRoom();
  const size_t frame = 3 * columns + 1;  // "│ " before each cell, " " after, and the last "│"
  if (room < frame + columns) return emitTableAsLines(columns);
  const std::vector<size_t> widths = columnWidths(t.rows, columns, room - frame);
  emitTableBorder(widths, U'┌', U'┬', U'┐', U'─');
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r == t.headRows && r > 0) emitTableBorder(widths, U'╞', U'╪', U'╡', U'═');
    emitTableRow(t.rows[r], widths);
  }
  emitTableBorder(widths, U'└', U'┴', U'┘', U'─');
}

// Too many columns to draw: each row as a line of its cells.
void Renderer::emitTableAsLines(size_t columns) {
  for (const auto& row : table_.rows) {
    Cells joined;
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) {
        joined.push_back({U' ', theme_.body, {}});
        joined.push_back({U'│', theme_.table, {}});
        joined.push_back({U' ', theme_.body, {}});
      }
      joined.insert(joined.end(), row[c].begin(), row[c].end());
    }
    emitWrapped(joined);
  }
}

void Renderer::emitTableBorder(const std::vector<size_t>& widths, char32_t leftEnd, char32_t middle,
                               char32_t rightEnd, char32_t fill) {
  const uint8_t line = theme_.table;
  Cells& cells = table_.line;
  cells.assign(1, {leftEnd, line, {}});
  for (size_t c = 0; c < widths.size(); ++c) {
    cells.insert(cells.end(), widths[c] + 2, Cell{fill, line, {}});
    cells.push_back({c + 1 < widths.size() ? middle : rightEnd, line, {}});
  }
  emitLine(cells);
}

// A row as many lines high as its cells wrap to in their columns.
void Renderer::emitTableRow(const std::vector<Cells>& row, const std::vector<size_t>& widths) {
  const uint8_t line = theme_.table;
  const size_t columns = widths.size();
  // Column c's lines are pieces[first[c]] up to pieces[first[c + 1]].
  std::vector<CellSpan>& pieces = table_.pieces;
  std::vector<size_t>& first = table_.firstPieces;
  pieces.clear();
  first.resize(columns + 1);
  size_t height = 1;
  for (size_t c = 0; c < columns; ++c) {
    first[c] = pieces.size();
    forEachWrappedLine(row[c], widths[c], [&](CellSpan piece) { pieces.push_back(piece); });
    height = std::max(height, pieces.size() - first[c]);
  }
  first[columns] = pieces.size();
  Cells& cells = table_.line;
  for (size_t k = 0; k < height; ++k) {
    cells.assign(1, {U'│', line, {}});
    for (size_t c = 0; c < columns; ++c) {
      const CellSpan text = first[c] + k < first[c + 1] ? pieces[first[c] + k] : CellSpan{};
      const size_t pad = widths[c] - std::min(widths[c], text.size());
      size_t before = 0;
      if (table_.aligns[c] == MD_ALIGN_RIGHT) before = pad;
      if (table_.aligns[c] == MD_ALIGN_CENTER) before = pad / 2;
      cells.insert(cells.end(), before + 1, Cell{U' ', theme_.body, {}});
      cells.insert(cells.end(), text.begin(), text.end());
      cells.insert(cells.end(), pad - before + 1, Cell{U' ', theme_.body, {}});
      cells.push_back({U'│', line, {}});
    }
    emitLine(cells);
  }
}

}  // namespace tildeshow::rendering
