#include "authoring/wrap.h"

#include <algorithm>

#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

using bytes::isHexDigit;

struct Unit {
  size_t at;
  size_t length;
  int cells;
  bool space;
};

std::vector<Unit> markupUnits(std::u32string_view line) {
  std::vector<Unit> units;
  for (size_t at = 0; at < line.size();) {
    const MarkupUnit m = markupUnitAt(line, at);
    units.push_back({at, m.length, m.cells, m.length == 1 && line[at] == U' '});
    at += m.length;
  }
  return units;
}

std::vector<WrappedLine> wrapUnits(const std::vector<Unit>& units, size_t size, int width,
                                   uint32_t continuationIndent) {
  width = std::max(width, 1);  // every line takes at least one character
  const uint32_t indent = std::min<uint32_t>(continuationIndent, static_cast<uint32_t>(width) / 2);
  std::vector<WrappedLine> lines;
  bool first = true;
  size_t u = 0;
  while (u < units.size()) {
    const size_t lineStart = u;
    int cells = first ? 0 : static_cast<int>(indent);
    size_t breakAt = units.size();  // first space of the last run of spaces after content
    bool content = false;
    size_t i = u;
    for (; i < units.size(); ++i) {
      const Unit& unit = units[i];
      const bool fits = unit.cells == 0 ? cells < kScreenColumns : cells + unit.cells <= width;
      if (!fits) break;
      if (unit.space) {
        if (content && !units[i - 1].space) breakAt = i;
      } else if (unit.cells > 0) {
        content = true;
      }
      cells += unit.cells;
    }
    const uint32_t lineIndent = first ? 0 : indent;
    if (i == units.size()) {
      lines.push_back({units[lineStart].at, size, lineIndent});
      break;
    }
    if (!content && std::all_of(units.begin() + static_cast<std::ptrdiff_t>(lineStart),
                                units.begin() + static_cast<std::ptrdiff_t>(i),
                                [](const Unit& unit) { return unit.space; })) {
      // An indent wider than the line: the text starts on it, at the
      // continuation indent.
      u = i;
      while (u < units.size() && units[u].space) ++u;
      first = false;
      continue;
    }
    size_t end = i;  // a word longer than the line is cut here
    if (units[i].space && content) {
      end = i;
    } else if (breakAt < units.size()) {
      end = breakAt;
    }
    size_t last = end;
    while (last > lineStart && units[last - 1].space) --last;
    if (last == lineStart) last = end;  // nothing but spaces: keep them
    lines.push_back({units[lineStart].at, units[last - 1].at + units[last - 1].length, lineIndent});
    u = end;
    while (u < units.size() && units[u].space) ++u;
    first = false;
  }
  // Nothing but blanks, wider than the line: one empty line.
  if (lines.empty()) lines.push_back({0, 0, 0});
  return lines;
}

// Tabs to spaces, every `tabWidth`th code point, as the source reader
// expands them.
std::u32string expandTabs(std::u32string_view line, int tabWidth) {
  std::u32string out;
  for (char32_t c : line) {
    if (c == U'\t' && tabWidth > 0) {
      do out += U' ';
      while (out.size() % static_cast<size_t>(tabWidth) != 0);
    } else {
      out += c;
    }
  }
  return out;
}

// Calls `each` with every line of the text (without its line end).
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    size_t contentEnd = end;
    if (contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
    each(text.substr(start, contentEnd - start));
    start = next;
  }
}

}  // namespace

MarkupUnit markupUnitAt(std::u32string_view line, size_t at) {
  const size_t n = line.size();
  if (line[at] != U'~' || at + 1 >= n) return {1, 1};
  const char32_t next = line[at + 1];
  if (next == U'~' || next == U'{') return {2, 1};
  if (next == U'/') {
    if (at + 2 >= n) return {2, 0};  // takes the line end as its command
    const char32_t command = line[at + 2];
    size_t textStart;
    if ((command == U'H' || command == U'F' || command == U'X') && at + 3 < n &&
        line[at + 3] == U'{') {
      textStart = at + 4;
    } else if (command == U'{') {
      textStart = at + 3;
    } else {
      return {3, 0};
    }
    const size_t close = line.find(U'}', textStart);
    const size_t end = close == std::u32string_view::npos ? n : close + 1;
    return {end - at, 0};
  }
  if (next == U'#') return {at + 2 >= n ? size_t{2} : size_t{3}, 0};
  if (isHexDigit(next)) {
    if (at + 2 < n && isHexDigit(line[at + 2])) return {3, 0};
    return {2, 1};  // the tilde is dropped and the digit shows
  }
  return {1, 1};
}

uint32_t cellCount(std::u32string_view line) {
  uint32_t cells = 0;
  for (size_t at = 0; at < line.size();) {
    const MarkupUnit m = markupUnitAt(line, at);
    cells += static_cast<uint32_t>(m.cells);
    at += m.length;
  }
  return cells;
}

std::vector<WrappedLine> wrapLine(std::u32string_view line, int width) {
  if (cellCount(line) <= static_cast<uint32_t>(width)) return {{0, line.size(), 0}};
  const std::vector<Unit> units = markupUnits(line);
  uint32_t indent = 0;
  for (const Unit& unit : units) {
    if (unit.space) {
      ++indent;
    } else if (unit.cells > 0) {
      break;
    }
  }
  return wrapUnits(units, line.size(), width, indent);
}

std::vector<WrappedLine> wrapCells(std::u32string_view text, int width,
                                   uint32_t continuationIndent) {
  if (text.size() <= static_cast<size_t>(width)) return {{0, text.size(), 0}};
  std::vector<Unit> units;
  units.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) units.push_back({at, 1, 1, text[at] == U' '});
  return wrapUnits(units, text.size(), width, continuationIndent);
}

WrappedText wrapText(std::string_view utf8, int width, int tabWidth) {
  WrappedText result;
  result.utf8.reserve(utf8.size() + utf8.size() / 16);
  uint32_t lineNumber = 0;
  forEachLine(utf8, [&](std::string_view text) {
    ++lineNumber;
    const std::u32string line = expandTabs(utf8::toCodePoints(text), tabWidth);
    if (cellCount(line) <= static_cast<uint32_t>(width)) {
      result.utf8.append(text);
      result.utf8 += '\n';
      result.sourceLines.push_back(lineNumber);
      return;
    }
    ++result.linesBroken;
    if (result.firstBrokenLine == 0) result.firstBrokenLine = lineNumber;
    for (const WrappedLine& piece : wrapLine(line, width)) {
      result.utf8.append(piece.indent, ' ');
      result.utf8 +=
          utf8::fromCodePoints(std::u32string_view(line).substr(piece.from, piece.to - piece.from));
      result.utf8 += '\n';
      result.sourceLines.push_back(lineNumber);
    }
  });
  return result;
}

LongLines findLongLines(std::string_view utf8, int width, int tabWidth) {
  LongLines result;
  uint32_t lineNumber = 0;
  forEachLine(utf8, [&](std::string_view text) {
    ++lineNumber;
    if (cellCount(expandTabs(utf8::toCodePoints(text), tabWidth)) <= static_cast<uint32_t>(width))
      return;
    ++result.count;
    if (result.firstLine == 0) result.firstLine = lineNumber;
  });
  return result;
}

}  // namespace tildeshow
