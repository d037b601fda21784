#include "authoring/prepare.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

#include "authoring/preparer.h"
#include "image/image_layout.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace preparing {
namespace {

constexpr size_t kTitleLimit = layout::kTitleBuffer.size;

std::string byteName(uint8_t byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", byte);
  return name;
}

bool endsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - ending.size(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

PreparedSource Preparer::run() {
  result_.markdown = options_.format == SourceFormat::markdown ||
                     (options_.format == SourceFormat::automatic &&
                      (endsWith(fileName_, ".md") || endsWith(fileName_, ".markdown")));
  // The renderer sets colours in mid-line, where a scroll may cut them;
  // the author of the Markdown can do nothing about that.
  markup_ = MarkupChecker(!result_.markdown, options_.summarizeScrollCuts);
  const bool utf8 = decideEncoding();
  std::optional<std::string> headingTitle;
  if (result_.markdown) {
    headingTitle = renderMarkdownSource(utf8);
  } else {
    // Line ends take two bytes where the source may have one.
    result_.text.reserve(bytes_.size() + bytes_.size() / 8 + 2);
    readText(utf8);
    reportLongLines();
  }
  reportMarkup();
  makeTitle(headingTitle);
  sortByPlace(result_.diagnostics);
  return std::move(result_);
}

void Preparer::report(Severity severity, Place place, const std::string& message) {
  std::string text(fileName_);
  if (place.line != 0) {
    text += ':' + std::to_string(place.line);
    if (place.column != 0) text += ':' + std::to_string(place.column);
  }
  text += severity == Severity::error ? ": error: " : ": warning: ";
  text += message;
  result_.diagnostics.push_back({severity, place.line, place.column, std::move(text)});
}

// A character stored in another form than the author wrote, or refused.
void Preparer::reportForm(Place place, char32_t codePoint, CharacterForm form,
                          const std::string& cp437) {
  const bool lineEndGlyph = codePoint == kCp437Glyphs[kCr] || codePoint == kCp437Glyphs[kLf];
  std::string message = describeCodePoint(codePoint);
  message += lineEndGlyph ? " is the glyph of a line-end byte, which a line cannot hold"
             : form == CharacterForm::replaced ? " has no code page 437 form at all"
                                               : " has no code page 437 form";
  if (options_.strict) return report(Severity::error, place, message);
  if (cp437.empty())
    message += "; left out";
  else
    message += "; written as \"" + cp437GlyphsAsUtf8(cp437) + "\"";
  report(Severity::warning, place, message);
}

// Whether the bytes are read as UTF-8. automatic takes UTF-8 when the
// file is well-formed UTF-8 with at least one character past ASCII, and
// says so when a byte that is not UTF-8 makes it take the bytes as they are.
bool Preparer::decideEncoding() {
  if (options_.encoding == SourceEncoding::cp437) return false;
  // A byte order mark says UTF-8, and is no character of the first line.
  bool pastAscii = textStart(true) != 0;
  uint32_t line = 1, column = 1;
  for (size_t at = textStart(true); at < bytes_.size();) {
    const utf8::Decoded c = utf8::decode(bytes_.data(), bytes_.size(), at);
    if (c.length == 0 && options_.encoding == SourceEncoding::utf8) {
      // Asked for UTF-8: every such byte is an error, read as "?".
      invalidUtf8_ = true;
      report(Severity::error, {line, column},
             "not valid UTF-8 (byte " + byteName(bytes_[at]) + ")");
      ++at, ++column;
      continue;
    }
    if (c.length == 0) {
      report(Severity::warning, {line, column},
             "byte " + byteName(bytes_[at]) +
                 " is not UTF-8, so the whole file is read as code page 437 bytes "
                 "(--encoding utf-8 or cp437 to say which it is)");
      return false;
    }
    if (c.length > 1) pastAscii = true;
    if (c.codePoint == kLf ||
        (c.codePoint == kCr && !(at + 1 < bytes_.size() && bytes_[at + 1] == kLf))) {
      ++line;
      column = 1;
    } else if (c.codePoint != kCr) {
      ++column;
    }
    at += static_cast<size_t>(c.length);
  }
  return options_.encoding == SourceEncoding::utf8 || pastAscii;
}

size_t Preparer::textStart(bool utf8) const {
  const bool bom =
      bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF;
  return utf8 && bom ? 3 : 0;
}

void Preparer::reportMarkup() {
  // Summarized, the checker keeps only the first cut and counts the rest.
  const uint32_t scrollCuts = options_.summarizeScrollCuts ? markup_.scrollCuts() : 0;
  Place firstCut;
  for (MarkupWarning& warning : markup_.finish()) {
    const Place place{warning.line, warning.column};
    if (!(warning.scrollCut && options_.summarizeScrollCuts))
      report(Severity::warning, place, warning.message);
    else
      firstCut = place;
    // Each message is let go once told, so that a text with a warning on
    // every line does not hold them all twice.
    std::string().swap(warning.message);
  }
  if (scrollCuts > 0)
    report(Severity::warning, firstCut,
           std::to_string(scrollCuts) +
               (scrollCuts == 1 ? " markup sequence crosses" : " markup sequences cross") +
               " a 20-column step, the first here: scrolled right, the view cuts such a "
               "sequence and shows its rest as text (tildeshow check lists each)");
}

// The title bar's text: -t as typed, else the Markdown's first heading,
// else the default. Typed on the command line, it is the terminal's
// UTF-8 whatever the file's encoding; other bytes are taken as they are.
void Preparer::makeTitle(const std::optional<std::string>& headingTitle) {
  const std::string title = options_.title                           ? *options_.title
                            : headingTitle && !headingTitle->empty() ? *headingTitle
                                                                     : options_.defaultTitle;
  bool wellFormed = true;
  for (size_t at = 0; at < title.size() && wellFormed;) {
    const utf8::Decoded c = utf8::decode(title, at);
    wellFormed = c.length != 0;
    at += static_cast<size_t>(c.length);
  }
  const bool utf8 = options_.encoding == SourceEncoding::utf8 || wellFormed;
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < title.size();) {
    char32_t codePoint = static_cast<uint8_t>(title[at]);
    size_t length = 1;
    if (utf8) {
      const utf8::Decoded c = utf8::decode(title, at);
      if (c.length == 0) {
        report(Severity::error, {},
               "the title is not valid UTF-8 (byte " + byteName(static_cast<uint8_t>(title[at])) +
                   ")");
        return;
      }
      codePoint = c.codePoint;
      length = static_cast<size_t>(c.length);
    }
    at += length;
    if (codePoint == kCr || codePoint == kLf) {
      report(Severity::error, {}, "the title holds a line end, which the title bar cannot");
      return;
    }
    if (!utf8 || codePoint < 0x80) {
      bytes.push_back(static_cast<uint8_t>(codePoint));
      continue;
    }
    const Transliteration t = transliterate(codePoint);
    if (t.form != CharacterForm::exact) {
      std::string message =
          "the title's " + describeCodePoint(codePoint) + " has no code page 437 form";
      if (options_.strict) {
        report(Severity::error, {}, message);
      } else {
        report(Severity::warning, {},
               message + "; written as \"" + cp437GlyphsAsUtf8(t.cp437) + "\"");
      }
    }
    bytes.insert(bytes.end(), t.cp437.begin(), t.cp437.end());
  }
  if (bytes.size() > kTitleLimit) {
    report(Severity::error, {},
           "the title is " + std::to_string(bytes.size()) +
               " characters long; the title bar holds " + std::to_string(kTitleLimit));
    return;
  }
  result_.title = std::move(bytes);
}

// In the order of their places, ties as they were found. A source may
// have a warning every few words: the order is found over indices and the
// diagnostics are moved into it in place, where std::stable_sort would
// take a buffer of as many diagnostics again.
void Preparer::sortByPlace(std::vector<Diagnostic>& diagnostics) {
  std::vector<uint32_t> order(diagnostics.size());  // order[i]: the one that goes to i
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const Diagnostic& x = diagnostics[a];
    const Diagnostic& y = diagnostics[b];
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  // A cycle at a time; a place whose diagnostic is in it points at itself.
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Diagnostic first = std::move(diagnostics[start]);
    uint32_t at = start;
    while (order[at] != start) {
      const uint32_t from = order[at];
      diagnostics[at] = std::move(diagnostics[from]);
      order[at] = at;
      at = from;
    }
    diagnostics[at] = std::move(first);
    order[at] = at;
  }
}

}  // namespace preparing

bool PreparedSource::failed() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::error; });
}

std::string PreparedSource::sourceText() const {
  return cp437ToUtf8(text);
}

PreparedSource prepareSource(std::span<const uint8_t> bytes, std::string_view fileName,
                             const AuthoringOptions& options) {
  return preparing::Preparer(bytes, fileName, options).run();
}

}  // namespace tildeshow
