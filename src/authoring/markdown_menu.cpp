// The menu of the labelled headings, F1 to F10, which goes before the body,
// and the document's title.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {

// Gives one line per heading plus a blank one, in the same form as the body (stored bytes or text,
// places kept or not), so that putMenuFirst can join the two. With no headings there is no blank
// line either.
Output Renderer::menu(std::span<const Heading> headings) {
  Output lines;
  lines.stored = options_.stored;
  lines.keepPlaces = options_.places;
  if (headings.empty()) return lines;
  for (const Heading& h : headings) {
    const std::string key = h.label == '0' ? "F10" : std::string{'F', h.label};
    Cells cells;
    for (char c : key) cells.push_back({static_cast<char32_t>(c), theme_.menuKey, {}});
    // The text starts in the same column after "F1" (3 spaces) as after "F10" (2), and a level 2
    // heading stands two cells further in. These cells have no place, so emitLineTo takes the
    // line's source line from the heading's text.
    cells.insert(cells.end(), 5 - key.size() + (h.level == 2 ? 2 : 0), Cell{U' ', theme_.body, {}});
    for (Cell cell : h.text) {
      cell.colour = theme_.body;
      cells.push_back(cell);
    }
    // At a width of 80, a line of 90 cells keeps 77 and ends in three dots.
    if (cells.size() > width_) {
      cells.resize(width_ - 3);
      cells.insert(cells.end(), 3, Cell{U'.', theme_.body, {}});
    }
    emitLineTo(lines, cells, 0);
  }
  // The blank line needs its own entry in the places and in sourceLines, or the body's lines would
  // be matched to the wrong ones.
  lines.startLine();
  lines.endLine();
  lines.sourceLines.push_back(0);
  return lines;
}

void Renderer::putMenuFirst(RenderedMarkdown& result) {
  // The menu goes before the body, which is only moved to make room.
  const Output menuLines = menu(headings_);
  for (size_t line : headingLines_)
    result.labelLines.push_back(static_cast<uint32_t>(line + menuLines.sourceLines.size()));
  std::string opening;
  if (!menuLines.sourceLines.empty() || !lines_.sourceLines.empty()) {
    // The opening colour: the viewer sets it at start-up and on every return to the top.
    opening = colourCode(theme_.body);
  }
  if (options_.stored) {
    result.stored = std::move(lines_.bytes);
    // Each insert goes to the front, so the opening colour, put in last, comes first.
    result.stored.insert(result.stored.begin(), menuLines.bytes.begin(), menuLines.bytes.end());
    result.stored.insert(result.stored.begin(), opening.begin(), opening.end());
  } else {
    result.source = std::move(lines_.text);
    result.source.insert(0, opening + menuLines.text);
  }
  result.unshowable = menuLines.unshowable;
  result.unshowable.insert(result.unshowable.end(), lines_.unshowable.begin(),
                           lines_.unshowable.end());
  result.places = std::move(lines_.places);
  result.sourceLines = std::move(lines_.sourceLines);
  result.places.prepend(menuLines.places);
  // Only after the prepend is the first line the one that the opening code's three characters push
  // right.
  result.places.openFirstLine(static_cast<uint32_t>(opening.size()));
  result.sourceLines.insert(result.sourceLines.begin(), menuLines.sourceLines.begin(),
                            menuLines.sourceLines.end());
}

// A title given in the options is returned as it is; one from the Markdown is trimmed of spaces
// and cut to the screen's width.
std::string Renderer::title() {
  if (options_.title) return *options_.title;
  Cells cells = firstTopHeading_ ? *firstTopHeading_ : frontMatterTitle();
  auto first = std::find_if(cells.begin(), cells.end(), [](const Cell& c) { return c.c != U' '; });
  auto last = std::find_if(cells.rbegin(), cells.rend(), [](const Cell& c) { return c.c != U' '; });
  // Must come before the range is made: with only spaces, first would lie after last.base().
  if (first == cells.end()) return {};
  cells = Cells(first, last.base());
  if (cells.size() > kScreenColumns) {
    // Told at the first character that is cut off, so before the resize drops it.
    warn(cells[kScreenColumns].place, "the title is " + std::to_string(cells.size()) +
                                          " characters long; the title bar shows the first " +
                                          std::to_string(kScreenColumns));
    cells.resize(kScreenColumns);
  }
  return utf8::fromCodePoints(charsOf(cells));
}

}  // namespace tildeshow::rendering
