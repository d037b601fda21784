// A Markdown source: rendered into tilde markup, its warnings told at their
// places in the Markdown.
#include <algorithm>

#include "authoring/clusters.h"
#include "authoring/encodings.h"
#include "authoring/markdown.h"
#include "authoring/preparer.h"
#include "authoring/wrap.h"
#include "image/image_writer.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow::preparing {
namespace {

// A user-perceived character of more than one code point, as the renderer
// is given it: composed into one where it composes; a letter the code page
// has with marks it lacks as written (the renderer leaves the marks out);
// anything else as its first character, or as U+FFFD where it has no form,
// whose form the renderer writes once (a joined emoji one "?").
struct Cluster {
  MarkdownPlace given;  // where it stands in the Markdown given to the renderer
  uint32_t columns;     // the columns it takes there
  std::u32string written;
};

// Where the columns of a line given to the renderer moved from the
// author's: from `column` on, `removed` fewer than the author's, counting
// every earlier shift of the line.
struct Shift {
  uint32_t line;
  uint32_t column;
  uint32_t removed;
};

struct GivenMarkdown {
  std::string text;  // empty: the Markdown as it is
  std::vector<Cluster> clusters;
  std::vector<Shift> shifts;

  // The author's column of a place in the Markdown given to the renderer.
  MarkdownPlace authors(MarkdownPlace place) const {
    const auto after = std::upper_bound(
        shifts.begin(), shifts.end(), place, [](const MarkdownPlace& p, const Shift& s) {
          return p.line != s.line ? p.line < s.line : p.column < s.column;
        });
    if (after != shifts.begin() && std::prev(after)->line == place.line)
      place.column += std::prev(after)->removed;
    return place;
  }
};

GivenMarkdown composeClusters(std::string_view markdown) {
  GivenMarkdown given;
  std::u32string character;
  uint32_t line = 1, column = 1;  // in the Markdown given
  size_t copied = 0;              // bytes of the markdown taken over so far
  auto replace = [&](size_t from, size_t to, std::u32string_view with, uint32_t removed) {
    given.text.append(markdown.substr(copied, from - copied));
    given.text += utf8::fromCodePoints(with);
    copied = to;
    if (removed == 0) return;
    if (!given.shifts.empty() && given.shifts.back().line == line)
      removed += given.shifts.back().removed;
    given.shifts.push_back({line, column + static_cast<uint32_t>(with.size()), removed});
  };
  for (size_t at = 0; at < markdown.size();) {
    const uint8_t byte = static_cast<uint8_t>(markdown[at]);
    if (byte == '\n') {
      ++line, column = 1, ++at;
      continue;
    }
    if (byte < 0x80 &&
        (at + 1 == markdown.size() || static_cast<uint8_t>(markdown[at + 1]) < 0x80)) {
      ++column, ++at;
      continue;
    }
    const size_t length = readCluster(markdown, at, character);
    if (character.size() <= 1 && !(character.size() == 1 && isDefaultIgnorable(character[0]))) {
      // One character (or a byte that is not UTF-8): the renderer's own.
      ++column, at += length;
      continue;
    }
    const std::u32string composedForm = composed(character);
    const uint32_t count = static_cast<uint32_t>(character.size());
    if (composedForm.size() <= 1) {
      replace(at, at + length, composedForm, count - static_cast<uint32_t>(composedForm.size()));
      column += static_cast<uint32_t>(composedForm.size());
    } else if (transliterate(composedForm[0]).form == CharacterForm::exact &&
               std::all_of(composedForm.begin() + 1, composedForm.end(), isMark)) {
      given.clusters.push_back({{line, column}, count, character});
      column += count;
    } else {
      const bool formless = transliterateCluster(character).form == CharacterForm::replaced;
      const char32_t first = formless ? char32_t{0xFFFD} : composedForm[0];
      replace(at, at + length, std::u32string_view(&first, 1), count - 1);
      given.clusters.push_back({{line, column}, 1, character});
      ++column;
    }
    at += length;
  }
  if (copied > 0) given.text.append(markdown.substr(copied));
  return given;
}

// A walk along the lines of the Markdown given to the renderer, forward
// from one noted character to the next.
class Walk {
 public:
  explicit Walk(std::string_view text) : text_(text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
  }
  uint32_t column() const { return column_; }
  // Moves on to `to`; whether it is on the same line, after nothing but spaces.
  bool moveTo(MarkdownPlace to) {
    bool spaces = to.line == line_ && to.column >= column_;
    if (!spaces) {
      line_ = to.line;
      column_ = 1;
      at_ = to.line >= 1 && to.line <= lineStarts_.size() ? lineStarts_[to.line - 1] : text_.size();
    }
    for (; column_ < to.column && at_ < text_.size(); ++column_) {
      const uint8_t lead = static_cast<uint8_t>(text_[at_]);
      spaces = spaces && lead == ' ';
      at_ += static_cast<size_t>(std::max(utf8::sequenceLength(lead), 1));
    }
    return spaces;
  }

 private:
  std::string_view text_;
  std::vector<size_t> lineStarts_{0};
  uint32_t line_ = 0, column_ = 1;
  size_t at_ = 0;
};

}  // namespace

// Markdown: rendered into tilde markup, every character already in a form
// the code page has. Returns the first heading's text.
std::optional<std::string> Preparer::renderMarkdownSource() {
  const std::string_view markdown(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  std::string decoded;
  GivenMarkdown given;
  if (decoding_ == SourceEncoding::utf8) {
    given = composeClusters(markdown);
  } else {
    // Each byte as the character it stands for; line ends stay line ends.
    decoded.reserve(bytes_.size() * 2);
    for (const uint8_t byte : bytes_) {
      if (byte == kCr || byte == kLf || byte == kTab)
        decoded += static_cast<char>(byte);
      else
        utf8::append(decoded, decoding_ == SourceEncoding::cp437 ? kCp437Glyphs[byte]
                                                                 : codePointOf(byte, decoding_));
    }
  }
  MarkdownOptions markdownOptions;
  markdownOptions.width = options_.wrap.value_or(kMaxWrapWidth);
  markdownOptions.title = options_.title;
  markdownOptions.theme = theme_;
  // The renderer writes the stored text itself; the places of its
  // characters are asked for (by rendering again) only if the markup
  // check finds something to tell, which Markdown's own markup never
  // gives in practice.
  const std::string_view source = !decoded.empty()      ? std::string_view(decoded)
                                  : !given.text.empty() ? std::string_view(given.text)
                                                        : markdown;
  markdownOptions.stored = true;
  markdownOptions.places = false;
  RenderedMarkdown rendered = renderMarkdown(source, markdownOptions);
  // Too large for one image: rendered again as a book, whose parts have
  // menus of their own.
  if (rendered.error.empty() && wantsBook() &&
      (options_.book == BookMode::always ||
       rendered.stored.size() > textRoom(static_cast<uint32_t>(rendered.sourceLines.size())))) {
    markdownOptions.book = true;
    rendered = renderMarkdown(source, markdownOptions);
    takeCuts({rendered.partLines, rendered.lineTooLong, rendered.tooManyParts},
             [](uint32_t line) { return line; });
    result_.partHeadings = std::move(rendered.partHeadings);
  }
  if (!rendered.error.empty()) {
    report(Severity::error, {}, rendered.error);
    return std::nullopt;
  }

  // The characters not stored as written, in the order of their places:
  // a cluster's marks are one note with it.
  const auto byPlace = [](const TransliterationNote& a, const TransliterationNote& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  };
  if (!std::is_sorted(rendered.notes.begin(), rendered.notes.end(), byPlace))
    std::stable_sort(rendered.notes.begin(), rendered.notes.end(), byPlace);
  Walk walk(rendered.notes.empty() ? std::string_view() : source);
  auto cluster = given.clusters.begin();
  for (auto note = rendered.notes.begin(); note != rendered.notes.end(); ++note) {
    if (note->form == CharacterForm::ignored) continue;
    const MarkdownPlace place{note->line, note->column};
    while (cluster != given.clusters.end() &&
           (cluster->given.line < place.line ||
            (cluster->given.line == place.line &&
             cluster->given.column + cluster->columns <= place.column)))
      ++cluster;
    std::u32string written(1, note->codePoint);
    Transliteration form{note->cp437, note->form};
    MarkdownPlace at = place;
    uint32_t columns = 1;
    if (cluster != given.clusters.end() && cluster->given.line == place.line &&
        cluster->given.column <= place.column) {
      // The cluster's first note stands for all of it.
      written = cluster->written;
      form = transliterateCluster(written);
      at = cluster->given;
      columns = cluster->columns;
      while (std::next(note) != rendered.notes.end() && std::next(note)->line == place.line &&
             std::next(note)->column < at.column + columns)
        ++note;
      ++cluster;
    } else if (invalidUtf8_ && note->codePoint == 0xFFFD) {
      continue;  // a byte that is not UTF-8, reported above with its value
    }
    const uint32_t from = walk.column();
    const uint32_t spaces = walk.moveTo(at) ? at.column - from : 0;
    walk.moveTo({at.line, at.column + columns});
    const MarkdownPlace authors = given.authors(at);
    noteForm({authors.line, authors.column}, written, form, spaces);
  }
  closeRun();
  for (const MarkdownWarning& warning : rendered.warnings) {
    const MarkdownPlace place = given.authors(warning.place);
    report(Severity::warning, {place.line, place.column}, warning.message);
  }
  for (const UnshowableCharacter& c : rendered.unshowable) {
    const MarkdownPlace place = given.authors(c.place);
    report(Severity::error, {place.line, place.column},
           "the Markdown renderer made " + describeCodePoint(c.codePoint) +
               ", which code page 437 does not have");
  }
  result_.text = std::move(rendered.stored);

  std::optional<RenderedMarkdown> placed;
  uint32_t outputLine = 0;
  for (size_t at = 0; at < result_.text.size();) {
    size_t end = at;
    while (end < result_.text.size() && result_.text[end] != kCr) ++end;
    ++outputLine;
    const auto bytes = std::span<const uint8_t>(result_.text).subspan(at, end - at);
    auto place = [&](MarkupWarning& warning) {
      if (!placed) {
        markdownOptions.places = true;
        placed = renderMarkdown(source, markdownOptions);
      }
      const MarkdownPlace p = given.authors(placed->placeOf(outputLine, warning.column));
      warning.line = p.line;
      warning.column = warning.column <= bytes.size() ? p.column : 0;
    };
    for (MarkupWarning& warning : markup_.addLine(bytes)) place(warning);
    if (MarkupWarning* unreset = markup_.unresetColourOfLastLine()) place(*unreset);
    noteSize(0, end - at + 2);
    at = end + 2;  // past the CR LF
  }
  // An output line names the Markdown line it begins to show: what fits
  // is everything before the first Markdown line one shows that does not.
  if (overflowed_) {
    lastFittingLine_ = 0;
    for (size_t line = overflowLine_ - 1; line < rendered.sourceLines.size(); ++line)
      if (rendered.sourceLines[line] != 0) {
        lastFittingLine_ = rendered.sourceLines[line] - 1;
        break;
      }
  }
  return rendered.title;
}

}  // namespace tildeshow::preparing
