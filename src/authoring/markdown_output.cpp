// An output line written out as markup, its colours as codes where they
// change; and the places in the Markdown that its characters map back to.
#include "authoring/markdown_renderer.h"

namespace tildeshow {
namespace rendering {

// Colour codes go in where the colour changes, the body colour back at the
// end; a tilde of the text is the markup's literal "~~".
void Renderer::emitLineTo(Output& out, const Cells& line, char label) {
  out.startLine();
  // The line shows the Markdown line of its first character that has one.
  uint32_t sourceLine = 0;
  for (size_t k = 0; sourceLine == 0 && k < line.size(); ++k) sourceLine = line[k].place.line;
  // A character the code page lacks is told at the last place of the line
  // so far that is the Markdown's own, else at the line.
  const size_t firstUnshowable = out.unshowable.size();
  auto add = [&](std::string_view markup, MarkdownPlace place) {
    out.addAscii(markup);
    for (size_t k = 0; k < markup.size(); ++k) out.add(place);
  };
  if (label != 0) {
    const char marker[] = {'~', '#', label};
    add({marker, sizeof marker}, {});
  }
  // Markup after the 80th cell is never read: a line that fills the row
  // shows its 80th cell and all after it in the body colour, rather than
  // leave its own colour set for the lines after it.
  if (line.size() > kScreenColumns) noteReach(line, label != 0);
  uint8_t current = theme_.body;
  steps_ += line.size();
  const auto colourAt = [&](size_t i) {
    return i + 1 < kScreenColumns ? line[i].colour : theme_.body;
  };
  const auto follows = [](MarkdownPlace a, MarkdownPlace b) {
    return b.line == a.line && (a.line == 0 || b.column == a.column + 1);
  };
  for (size_t i = 0; i < line.size();) {
    const Cell& cell = line[i];
    if (colourAt(i) != current) {
      current = colourAt(i);
      add(colourCode(current), cell.place);
    }
    if (cell.c == U'~') {
      add("~~", cell.place);
      ++i;
      continue;
    }
    // The characters after it in its colour (whose places follow on, when
    // they are kept: one run of places) go at once.
    size_t end = i + 1;
    while (end < line.size() && line[end].c != U'~' && colourAt(end) == current &&
           (!out.keepPlaces || follows(line[end - 1].place, line[end].place)))
      ++end;
    out.addCharacters(line, i, end);
    out.addRun(cell.place, static_cast<uint32_t>(end - i));
    i = end;
  }
  if (current != theme_.body) add(colourCode(theme_.body), {});
  out.endLine();
  out.sourceLines.push_back(sourceLine);
  if (options_.book && &out == &lines_) {
    bookLines_.push_back({0, std::exchange(nextRank_, CutRank::anyLine)});
    bookLineEnds_.push_back(out.bytes.size());
  }
  for (size_t k = firstUnshowable; k < out.unshowable.size(); ++k)
    if (out.unshowable[k].place.line == 0) out.unshowable[k].place = {sourceLine, 0};
}

void Output::addCharacters(CellSpan line, size_t from, size_t to) {
  if (!stored) {
    for (size_t k = from; k < to; ++k) utf8::append(text, line[k].c);
    return;
  }
  if (bytes.capacity() - bytes.size() < to - from)
    bytes.reserve(std::max(2 * bytes.capacity(), bytes.size() + to - from));
  // The last other character looked up: a rule or a border repeats one.
  char32_t looked = 0;
  std::optional<uint8_t> found;
  for (size_t k = from; k < to; ++k) {
    const char32_t c = line[k].c;
    if (c >= 0x20 && c < 0x80) {
      bytes.push_back(static_cast<uint8_t>(c));
      continue;
    }
    if (c != looked || looked == 0) found = cp437FromCodePoint(looked = c);
    if (!found) {
      size_t placed = k + 1;
      while (placed > 0 && line[placed - 1].place.line == 0) --placed;
      unshowable.push_back({placed > 0 ? line[placed - 1].place : MarkdownPlace{}, c});
    }
    bytes.push_back(found.value_or('?'));
  }
}

// A line the view cannot show to its end, scrolled as far right as it
// goes: its characters counted as emitLineTo writes them, markup included.
void Renderer::noteReach(const Cells& line, bool labelled) {
  size_t chars = labelled ? 3 : 0;
  uint8_t current = theme_.body;
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t wanted = i + 1 < kScreenColumns ? line[i].colour : theme_.body;
    if (wanted != current) chars += 3;
    current = wanted;
    if (chars >= kReachedCharacters) {
      if (++unreachedLines_ == 1) firstUnreached_ = line[i].place;
      return;
    }
    chars += line[i].c == U'~' ? 2 : 1;
  }
}

}  // namespace rendering

void OutputPlaces::startLine() {
  firstRun_.push_back(static_cast<uint32_t>(runs_.size()));
  lineChars_.push_back(0);
}

void OutputPlaces::add(MarkdownPlace place) {
  const uint32_t column = ++lineChars_.back();
  if (runs_.size() > firstRun_.back()) {
    Run& run = runs_.back();
    const uint32_t k = column - run.column;  // the character's index in the run
    if (run.place.line == 0) {
      if (place.line == 0) return;
    } else if (place.line == run.place.line) {
      if (k > run.held && place.column == run.place.column + (k - run.held)) return;
      // Every character so far stands at the run's place: so may this one.
      if (k == run.held + 1 && place.column == run.place.column) {
        run.held = k;
        return;
      }
    }
  }
  runs_.push_back({column, place, 0});
}

void OutputPlaces::addRun(MarkdownPlace place, uint32_t count) {
  // After the first, each character of such a run only lengthens the line:
  // it continues the run the first one is in.
  add(place);
  lineChars_.back() += count - 1;
}

void OutputPlaces::openFirstLine(uint32_t count) {
  if (count == 0 || firstRun_.empty()) return;
  const auto lineEnd = firstRun_.size() > 1 ? runs_.begin() + firstRun_[1] : runs_.end();
  for (auto run = runs_.begin() + firstRun_[0]; run != lineEnd; ++run) run->column += count;
  runs_.insert(runs_.begin() + firstRun_[0], Run{1, {}, 0});
  for (size_t line = 1; line < firstRun_.size(); ++line) ++firstRun_[line];
  lineChars_[0] += count;
}

void OutputPlaces::prepend(const OutputPlaces& lines) {
  const auto shift = static_cast<uint32_t>(lines.runs_.size());
  for (uint32_t& first : firstRun_) first += shift;
  runs_.insert(runs_.begin(), lines.runs_.begin(), lines.runs_.end());
  firstRun_.insert(firstRun_.begin(), lines.firstRun_.begin(), lines.firstRun_.end());
  lineChars_.insert(lineChars_.begin(), lines.lineChars_.begin(), lines.lineChars_.end());
}

MarkdownPlace OutputPlaces::at(uint32_t line, uint32_t column) const {
  if (line == 0 || line > firstRun_.size()) return {};
  const size_t first = firstRun_[line - 1];
  const size_t end = line < firstRun_.size() ? firstRun_[line] : runs_.size();
  column = std::min(column, lineChars_[line - 1]);
  if (column == 0) return {};
  // The last run that starts at or before the column, then back to one
  // of the Markdown's own.
  size_t k = static_cast<size_t>(
      std::upper_bound(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                       runs_.begin() + static_cast<std::ptrdiff_t>(end), column,
                       [](uint32_t c, const Run& run) { return c < run.column; }) -
      runs_.begin());
  for (; k > first; --k) {
    const Run& run = runs_[k - 1];
    if (run.place.line == 0) {
      column = run.column - 1;  // the character before the run, if the line has one
      continue;
    }
    const uint32_t index = column - run.column;
    return {run.place.line, run.place.column + (index > run.held ? index - run.held : 0)};
  }
  return {};
}

MarkdownPlace RenderedMarkdown::placeOf(uint32_t line, uint32_t column) const {
  if (line == 0 || line > sourceLines.size()) return {};
  uint32_t placed = line;
  if (!bodyLines.empty()) {
    // A book's output line: a menu's, or a body line after its codes.
    const int32_t body = bodyLines[line - 1];
    if (body < 0) return {sourceLines[line - 1], 0};
    placed = static_cast<uint32_t>(body) + 1;
    const uint32_t shift = bodyShift[line - 1];
    column = column > shift ? column - shift : 0;
  }
  const MarkdownPlace place = places.at(placed, column);
  return place.line != 0 ? place : MarkdownPlace{sourceLines[line - 1], 0};
}

}  // namespace tildeshow
