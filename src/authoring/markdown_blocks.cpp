// Blocks: quotes and list items as the marks before their lines, paragraphs
// wrapped to the width, headings, rules, code and HTML blocks.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {
namespace {

List listOf(MD_BLOCKTYPE type, void* detail) {
  if (type == MD_BLOCK_UL)
    return {false, 1, static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0, 0};
  const auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
  return {true, ol->start, ol->is_tight != 0, ol->mark_delimiter};
}

}  // namespace

// Text of a tight list item comes without a paragraph around it; it ends
// where the item's next block begins, or with the item.
void Renderer::flushInline() {
  if (!inlineActive_) return;
  // Written out where it is, so that its buffer serves the next text too.
  endInline();
  emitWrapped(inline_);
  inline_.clear();
}

void Renderer::startBlock() {
  if (needBlank_ && !lines_.sourceLines.empty()) emitLine({}, 0, true);
  needBlank_ = false;
  if (containers_.empty()) nextRank_ = std::min(nextRank_, CutRank::block);
}

void Renderer::pushContainer(Container container) {
  const size_t before = containerCells_.empty() ? 0 : containerCells_.back();
  containerCells_.push_back(before + (container.quote ? 2 : container.marker.size()));
  containers_.push_back(std::move(container));
}

void Renderer::popContainer() {
  containers_.pop_back();
  containerCells_.pop_back();
  shownMarkers_ = std::min(shownMarkers_, containers_.size());
}

size_t Renderer::prefixWidth() const {
  const size_t cells = containerCells_.empty() ? 0 : containerCells_.back();
  return std::min(cells, width_ - kLeastTextCells);
}

// The containers' marks before a line's text, in `p`: as many as fit, so
// that a line costs the same however deep it stands.
void Renderer::addPrefix(bool blank, Cells& p) {
  const size_t room = width_ - kLeastTextCells;
  for (size_t k = 0; k < containers_.size() && p.size() < room; ++k, ++steps_) {
    const Container& c = containers_[k];
    if (c.quote) {
      p.push_back({U'│', theme_.quote, {}});
      p.push_back({U' ', theme_.body, {}});
    } else if (!blank && k >= shownMarkers_) {
      p.insert(p.end(), c.marker.begin(), c.marker.end());
    } else {
      p.insert(p.end(), c.marker.size(), Cell{U' ', theme_.body, {}});
    }
  }
  if (!blank) shownMarkers_ = containers_.size();
  p.resize(std::min(p.size(), room));
}

void Renderer::emitLine(CellSpan content, char label, bool blank) {
  // One buffer for every line: a line is made and written out at once.
  Cells& line = line_;
  line.clear();
  addPrefix(blank, line);
  line.insert(line.end(), content.begin(), content.end());
  if (content.empty())  // no indent before nothing
    while (!line.empty() && line.back().c == U' ') line.pop_back();
  emitLineTo(lines_, line, label);
}

// A line at a time: one that would fill the row and end in a colour of its
// own (whose end the viewer would never read) breaks a cell earlier.
template <typename Each>
void Renderer::wrapRun(CellSpan run, Each each) const {
  const size_t room = available();
  const size_t prefixCells = width_ - room;
  size_t from = 0;
  do {
    CellSpan rest = run.subspan(from);
    // A line's break is found within its room and the character after it,
    // unless the line starts with spaces, which may all be indent.
    if (!rest.empty() && rest.front().c != U' ') rest = rest.first(std::min(rest.size(), room + 1));
    auto [start, end] = firstWrappedLine(rest, room);
    if (end > start && prefixCells + end - start >= kScreenColumns &&
        rest[end - 1].colour != theme_.body)
      std::tie(start, end) = firstWrappedLine(rest, room - 1);
    each(rest.subspan(start, end - start));
    from += end;
    while (from < run.size() && run[from].c == U' ') ++from;
  } while (from < run.size());
}

void Renderer::emitWrapped(const Cells& text, char label) {
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < text.size() && text[end].c != kHardBreak) ++end;
    wrapRun(CellSpan(text).subspan(start, end - start), [&](CellSpan line) {
      emitLine(line, label);
      label = 0;
    });
    if (end == text.size()) break;
    start = end + 1;
  }
}

uint8_t Renderer::headingColour(unsigned level) const {
  return level == 1 ? theme_.heading1 : level == 2 ? theme_.heading2 : theme_.heading3;
}

void Renderer::emitHeading(unsigned level, uint8_t colour, Cells text) {
  for (Cell& cell : text)
    if (cell.c == kHardBreak) cell.c = U' ';
  if (level == 1 && !firstTopHeading_) firstTopHeading_ = text;
  char label = 0;
  if (options_.book) {
    // Labelled part by part once the parts are known.
    bookHeadings_.push_back({static_cast<uint32_t>(lines_.sourceLines.size()), {0, level, text}});
    if (containers_.empty()) nextRank_ = level <= 2 ? CutRank::heading : CutRank::subheading;
  } else if (level <= 2 && headings_.size() < kLabelCount) {
    label = kLabelChars[headings_.size()];
    headings_.push_back({label, level, text});
    headingLines_.push_back(lines_.sourceLines.size());
  }
  size_t longest = 0;
  wrapRun(text, [&](CellSpan line) {
    emitLine(line, label);
    label = 0;
    longest = std::max(longest, line.size());
  });
  if (level == 1) emitLine(repeated(U'═', std::clamp<size_t>(longest, 3, ruleRoom()), colour));
}

// A code block's lines whole, however long: the reader scrolls right to
// see the rest, as in a text.
void Renderer::emitCode(const Cells& text) {
  Cells line;
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && text[end].c != U'\n') ++end;
    line.clear();
    for (size_t i = start; i < end; ++i) {
      if (text[i].c == U'\t') {
        do line.push_back({U' ', text[i].colour, text[i].place});
        while (line.size() % kCodeTabWidth != 0);
      } else {
        line.push_back(text[i]);
      }
    }
    emitLine(line);
    start = end + 1;
  }
}

// An HTML block's lines wrapped, but for those that held nothing but what
// was left out. Nothing at all is no block.
void Renderer::emitHtml(const Cells& text) {
  bool started = false;
  auto removed = removedAt_.begin();
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    bool blank = true;
    for (; end < text.size() && text[end].c != U'\n'; ++end) blank = blank && text[end].c == U' ';
    bool leftOut = false;
    for (; removed != removedAt_.end() && *removed <= end; ++removed) leftOut = true;
    if (!(blank && leftOut)) {
      if (!started) startBlock();
      started = true;
      const CellSpan line = CellSpan(text).subspan(start, end - start);
      wrapRun(line, [&](CellSpan piece) { emitLine(piece); });
    }
    start = end + 1;
  }
  if (started) needBlank_ = true;
}

Container Renderer::itemOf(List& list) {
  Container item;
  item.tight = list.tight;
  if (list.ordered) {
    const std::string number = std::to_string(list.next++) + list.delimiter + ' ';
    for (char c : number) item.marker.push_back({static_cast<char32_t>(c), theme_.body, {}});
  } else {
    static constexpr char32_t kBullets[] = {U'■', U'∙', U'-'};
    const char32_t bullet = kBullets[std::min<size_t>(bulletLists_ - 1, 2)];
    item.marker = {{bullet, theme_.body, {}}, {U' ', theme_.body, {}}};
  }
  return item;
}

int Renderer::enterBlock(MD_BLOCKTYPE type, void* detail) {
  // The document and a table's parts leave the text before them open.
  if (type == MD_BLOCK_DOC || enterTablePart(type, detail)) return 0;
  flushInline();
  switch (type) {
    case MD_BLOCK_QUOTE:
      startBlock();
      pushContainer({true, {}, false});
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      startBlock();
      lists_.push_back(listOf(type, detail));
      bulletLists_ += !lists_.back().ordered;
      break;
    case MD_BLOCK_LI:
      if (lists_.back().tight) needBlank_ = false;
      pushContainer(itemOf(lists_.back()));
      break;
    case MD_BLOCK_HR:
      startBlock();
      emitLine(repeated(U'─', ruleRoom(), theme_.rule));
      needBlank_ = true;
      break;
    case MD_BLOCK_H:
      startBlock();
      headingLevel_ = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
      headingColour_ = headingColour(headingLevel_);
      beginInline(headingColour_);
      break;
    case MD_BLOCK_CODE:
      startBlock();
      verbatim_.clear();
      inCode_ = true;
      break;
    case MD_BLOCK_HTML:
      // Its blank line comes with its first line shown (emitHtml).
      inHtml_ = true;
      break;
    case MD_BLOCK_P:
      // The blank line before it waits until it is known to show something.
      beginInline(theme_.body);
      break;
    case MD_BLOCK_TABLE:
      startBlock();
      table_.aligns.clear();
      table_.rows.clear();
      table_.headRows = 0;
      break;
    default:
      break;
  }
  return 0;
}

int Renderer::leaveBlock(MD_BLOCKTYPE type, void* /*detail*/) {
  if (leaveTablePart(type)) return 0;
  switch (type) {
    case MD_BLOCK_DOC:
      flushInline();
      break;
    case MD_BLOCK_P:
      endInline();
      if (std::any_of(inline_.begin(), inline_.end(), [](const Cell& c) { return c.c != U' '; })) {
        startBlock();
        emitWrapped(inline_);
        needBlank_ = !inTightItem();
      }
      inline_.clear();
      break;
    case MD_BLOCK_H:
      emitHeading(headingLevel_, headingColour_, takeInline());
      needBlank_ = true;
      break;
    case MD_BLOCK_CODE:
      emitCode(verbatim_);
      inCode_ = false;
      needBlank_ = true;
      break;
    case MD_BLOCK_HTML:
      inHtml_ = false;
      verbatim_.clear();
      removedAt_.clear();
      appendHtml(theme_.body, true, verbatim_);
      emitHtml(verbatim_);
      break;
    case MD_BLOCK_LI:
      flushInline();
      if (shownMarkers_ < containers_.size()) emitLine({});  // an empty item
      popContainer();
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      bulletLists_ -= !lists_.back().ordered;
      lists_.pop_back();
      needBlank_ = true;
      break;
    case MD_BLOCK_QUOTE:
      flushInline();
      popContainer();
      needBlank_ = true;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace tildeshow::rendering
