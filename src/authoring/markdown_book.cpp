// A book of a Markdown document: the body cut into parts (authoring/book.h),
// each opening with the opening colour and a menu of its own first ten
// level 1 and 2 headings, whose labels it carries.
#include <algorithm>

#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {
namespace {

std::vector<uint8_t> cp437Of(const Cells& cells) {
  std::vector<uint8_t> bytes;
  for (const Cell& cell : cells) bytes.push_back(cp437FromCodePoint(cell.c).value_or('?'));
  return bytes;
}

}  // namespace

void Renderer::putBookTogether(RenderedMarkdown& result) {
  const std::string opening = colourCode(theme_.body);
  for (size_t i = 0, start = 0; i < bookLines_.size(); start = bookLineEnds_[i++])
    bookLines_[i].bytes = static_cast<uint32_t>(bookLineEnds_[i] - start);

  // The headings a menu lists, and the bytes of their menu lines before
  // each (every key takes the same bytes: F10 one space less).
  std::vector<const BookHeading*> listed;
  std::vector<uint64_t> listedBefore{0};
  for (const BookHeading& h : bookHeadings_) {
    if (h.heading.level > 2) continue;
    listed.push_back(&h);
    Heading one = h.heading;
    one.label = kLabelChars[0];
    // The menu ends with an empty line.
    listedBefore.push_back(listedBefore.back() + menu({&one, 1}).bytes.size() - 2);
  }
  const auto firstListed = [&](uint32_t line) {
    return static_cast<size_t>(
        std::lower_bound(listed.begin(), listed.end(), line,
                         [](const BookHeading* h, uint32_t l) { return h->line < l; }) -
        listed.begin());
  };
  const auto menuOf = [&](uint32_t from, uint32_t to) {
    const size_t first = firstListed(from);
    return std::pair{first, std::min(firstListed(to) - first, kLabelCount)};
  };
  const Cuts cuts = chooseCuts(bookLines_, [&](uint32_t from, uint32_t to) {
    const auto [first, count] = menuOf(from, to);
    PartExtra extra{opening.size(), 0};
    if (count > 0) {
      extra.bytes += listedBefore[first + count] - listedBefore[first] + 2 + 3 * count;
      extra.lines = static_cast<uint32_t>(count) + 1;
    }
    return extra;
  });
  if (cuts.starts.empty()) {
    if (cuts.lineTooLong) result.lineTooLong = lines_.sourceLines[*cuts.lineTooLong];
    result.tooManyParts = cuts.tooManyParts;
    return;
  }

  const uint32_t bodyLines = static_cast<uint32_t>(bookLines_.size());
  std::vector<uint8_t>& out = result.stored;
  out.reserve(lines_.bytes.size() + cuts.starts.size() * (opening.size() + 1024));
  for (size_t part = 0; part < cuts.starts.size(); ++part) {
    const uint32_t from = cuts.starts[part];
    const uint32_t to = part + 1 < cuts.starts.size() ? cuts.starts[part + 1] : bodyLines;
    result.partLines.push_back(static_cast<uint32_t>(result.sourceLines.size()));
    const auto [first, count] = menuOf(from, to);
    std::vector<Heading> labelled;
    for (size_t k = 0; k < count; ++k) {
      labelled.push_back(listed[first + k]->heading);
      labelled.back().label = kLabelChars[k];
    }
    const Output menuLines = menu(labelled);
    out.insert(out.end(), opening.begin(), opening.end());
    out.insert(out.end(), menuLines.bytes.begin(), menuLines.bytes.end());
    for (const uint32_t line : menuLines.sourceLines) {
      result.sourceLines.push_back(line);
      result.bodyLines.push_back(-1);
      result.bodyShift.push_back(0);
    }
    uint8_t shift = menuLines.sourceLines.empty() ? static_cast<uint8_t>(opening.size()) : 0;
    size_t label = 0;
    for (uint32_t line = from; line < to; ++line) {
      if (label < count && listed[first + label]->line == line) {
        const char marker[] = {'~', '#', kLabelChars[label++]};
        out.insert(out.end(), marker, marker + sizeof marker);
        shift += sizeof marker;
      }
      const size_t end = bookLineEnds_[line];
      out.insert(out.end(),
                 lines_.bytes.begin() + static_cast<std::ptrdiff_t>(end - bookLines_[line].bytes),
                 lines_.bytes.begin() + static_cast<std::ptrdiff_t>(end));
      result.sourceLines.push_back(lines_.sourceLines[line]);
      result.bodyLines.push_back(static_cast<int32_t>(line));
      result.bodyShift.push_back(std::exchange(shift, 0));
    }
    // Its first heading of level 1 or 2, else its first heading.
    const auto inPart = [&](const BookHeading& h) { return h.line >= from && h.line < to; };
    const auto any = std::find_if(bookHeadings_.begin(), bookHeadings_.end(), inPart);
    const BookHeading* named = count > 0                    ? listed[first]
                               : any != bookHeadings_.end() ? &*any
                                                            : nullptr;
    result.partHeadings.push_back(named != nullptr ? cp437Of(named->heading.text)
                                                   : std::vector<uint8_t>());
  }
  result.unshowable = std::move(lines_.unshowable);
  result.places = std::move(lines_.places);
}

}  // namespace tildeshow::rendering
