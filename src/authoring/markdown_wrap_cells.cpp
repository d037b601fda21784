// Cells wrapped to a width by wrapCells' rule (authoring/wrap.h), found in
// the cells themselves: no copy of their characters, no unit per cell.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {

std::pair<size_t, size_t> firstWrappedLine(CellSpan text, size_t width) {
  if (text.size() <= width) return {0, text.size()};
  width = std::max<size_t>(width, 1);
  const auto space = [&](size_t i) { return text[i].c == U' '; };
  for (size_t start = 0; start < text.size();) {
    size_t breakAt = text.size();  // first space of the last run of spaces after content
    bool content = false;
    size_t i = start;
    for (; i < text.size() && i - start < width; ++i) {
      if (!space(i))
        content = true;
      else if (content && !space(i - 1))
        breakAt = i;
    }
    if (i == text.size()) return {start, i};
    if (!content) {
      // An indent wider than the line: the text starts after it.
      while (i < text.size() && space(i)) ++i;
      start = i;
      continue;
    }
    const size_t end = !space(i) && breakAt < text.size() ? breakAt : i;
    size_t last = end;
    while (last > start && space(last - 1)) --last;
    return {start, last == start ? end : last};
  }
  return {0, 0};
}

}  // namespace tildeshow::rendering
