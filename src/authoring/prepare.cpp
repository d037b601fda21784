#include "authoring/prepare.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

#include "authoring/markdown.h"
#include "authoring/markup_check.h"
#include "authoring/theme.h"
#include "authoring/transliterate.h"
#include "authoring/wrap.h"
#include "image/image_layout.h"
#include "platform/cp437.h"
#include "platform/text_bytes.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

using bytes::kTab;
constexpr uint8_t kCr = bytes::kCarriageReturn;
constexpr uint8_t kLf = bytes::kLineFeed;
constexpr size_t kTitleLimit = layout::kTitleBuffer.size;

// Where a stored byte came from in the author's file.
struct Place {
  uint32_t line = 0;
  uint32_t column = 0;
};

// One line of the text on its way to the image: code page 437 bytes, each
// with its place, and the place just past the line's last character. The
// text goes to the image a line at a time, so only the line at hand keeps
// its places; its vectors are reused from line to line.
struct Line {
  std::vector<uint8_t> bytes;
  std::vector<Place> places;
  Place end;

  void clear() {
    bytes.clear();
    places.clear();
    end = {};
  }
  void add(uint8_t byte, Place place) {
    bytes.push_back(byte);
    places.push_back(place);
  }
};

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

class Preparer {
 public:
  Preparer(std::span<const uint8_t> bytes, std::string_view fileName,
           const AuthoringOptions& options)
      : bytes_(bytes), fileName_(fileName), options_(options) {}

  PreparedSource run() {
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

 private:
  void report(Severity severity, Place place, const std::string& message) {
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
  void reportForm(Place place, char32_t codePoint, CharacterForm form, const std::string& cp437) {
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
  bool decideEncoding() {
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

  size_t textStart(bool utf8) const {
    const bool bom =
        bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF;
    return utf8 && bom ? 3 : 0;
  }

  // Lines of a text source: decoded, transliterated, tabs expanded.
  void readText(bool utf8) {
    Line& line = line_;
    line.clear();
    uint32_t lineNumber = 1, column = 1;
    bool open = false;
    auto endLine = [&] {
      line.end = {lineNumber, column};
      takeTextLine(line);
      line.clear();
      ++lineNumber;
      column = 1;
      open = false;
    };
    auto store = [&](uint8_t byte) { line.add(byte, {lineNumber, column}); };
    for (size_t at = textStart(utf8); at < bytes_.size();) {
      char32_t codePoint = bytes_[at];
      size_t length = 1;
      if (utf8) {
        const utf8::Decoded c = utf8::decode(bytes_.data(), bytes_.size(), at);
        if (c.length == 0) {  // reported when the encoding was decided
          store('?');
          ++at, ++column, open = true;
          continue;
        }
        codePoint = c.codePoint;
        length = static_cast<size_t>(c.length);
      }
      at += length;
      if (codePoint == kCr) {
        if (at < bytes_.size() && bytes_[at] == kLf) ++at;
        endLine();
        continue;
      }
      if (codePoint == kLf) {
        endLine();
        continue;
      }
      open = true;
      if (codePoint == kTab && options_.tabWidth > 0) {
        const size_t width = static_cast<size_t>(options_.tabWidth);
        do store(' ');
        while (line.bytes.size() % width != 0);
      } else if (!utf8 || codePoint < 0x80) {
        store(static_cast<uint8_t>(codePoint));
      } else {
        const Transliteration t = transliterate(codePoint);
        if (t.form != CharacterForm::exact)
          reportForm({lineNumber, column}, codePoint, t.form, t.cp437);
        for (const char byte : t.cp437) store(static_cast<uint8_t>(byte));
      }
      ++column;
    }
    if (open) endLine();
  }

  // A line of a text source: --plain, then --wrap or the check for lines
  // longer than the screen, then on to the image.
  void takeTextLine(Line& line) {
    if (options_.plain) {
      escapeTildes(line, escaped_);
      std::swap(line, escaped_);
    }
    if (options_.wrap) {
      wrapLine(line, *options_.wrap);
    } else {
      noteLongLine(line);
      storeLine(line);
    }
  }

  // --plain: every tilde stored as the markup's literal tilde.
  static void escapeTildes(const Line& line, Line& escaped) {
    escaped.clear();
    escaped.end = line.end;
    for (size_t i = 0; i < line.bytes.size(); ++i) {
      if (line.bytes[i] == '~') escaped.add('~', line.places[i]);
      escaped.add(line.bytes[i], line.places[i]);
    }
  }

  // The wrapper reads code points; markup is ASCII, so a code page 437 byte
  // can stand for itself.
  const std::u32string& codePointsOf(const Line& line) {
    chars_.assign(line.bytes.begin(), line.bytes.end());
    return chars_;
  }

  void wrapLine(const Line& line, int width) {
    const std::u32string& chars = codePointsOf(line);
    const std::vector<WrappedLine> parts = tildeshow::wrapLine(chars, width);
    // A line that fits comes back whole; one that only ends in spaces
    // past the width comes back as one shorter part.
    if (parts.empty() || (parts.size() == 1 && parts[0].from == 0 && parts[0].to == chars.size())) {
      storeLine(line);
      return;
    }
    Line& piece = escaped_;
    for (const WrappedLine& part : parts) {
      piece.clear();
      const Place first = part.from < line.places.size() ? line.places[part.from] : line.end;
      piece.bytes.assign(part.indent, ' ');
      piece.places.assign(part.indent, first);
      piece.bytes.insert(piece.bytes.end(), line.bytes.begin() + static_cast<long>(part.from),
                         line.bytes.begin() + static_cast<long>(part.to));
      piece.places.insert(piece.places.end(), line.places.begin() + static_cast<long>(part.from),
                          line.places.begin() + static_cast<long>(part.to));
      piece.end = part.to < line.places.size() ? line.places[part.to] : line.end;
      storeLine(piece);
    }
  }

  // Without --wrap: one warning for the file, at the first cell past the
  // screen of the first line that has one.
  void noteLongLine(const Line& line) {
    // A line of no more bytes than the screen has cells fits it.
    if (line.bytes.size() <= static_cast<size_t>(kMaxWrapWidth)) return;
    const std::u32string& chars = codePointsOf(line);
    if (cellCount(chars) <= static_cast<uint32_t>(kMaxWrapWidth)) return;
    if (++longLines_ > 1) return;
    uint32_t cells = 0;
    for (size_t at = 0; at < chars.size();) {
      const MarkupUnit unit = markupUnitAt(chars, at);
      cells += static_cast<uint32_t>(unit.cells);
      if (cells > static_cast<uint32_t>(kMaxWrapWidth)) {
        firstLongLine_ = line.places[at];
        break;
      }
      at += unit.length;
    }
  }

  void reportLongLines() {
    const uint32_t count = longLines_;
    if (count == 0) return;
    report(Severity::warning, firstLongLine_,
           count == 1 ? std::string("this line is longer than 80 cells; the screen shows its "
                                    "first 80 and the rest only when scrolled right (--wrap "
                                    "breaks it)")
                      : std::to_string(count) +
                            " lines are longer than 80 cells, the first here; the screen shows "
                            "their first 80 and the rest only when scrolled right (--wrap "
                            "breaks them)");
  }

  // Markdown: rendered into tilde markup, every character already in a form
  // the code page has. Returns the first heading's text.
  std::optional<std::string> renderMarkdownSource(bool utf8) {
    // UTF-8 is read where it lies.
    std::string markdown;
    if (!utf8) {
      // Bytes as the glyphs they show; line ends stay line ends.
      markdown.reserve(bytes_.size() * 2);
      for (const uint8_t byte : bytes_) {
        if (byte == kCr || byte == kLf || byte == kTab)
          markdown += static_cast<char>(byte);
        else
          utf8::append(markdown, kCp437Glyphs[byte]);
      }
    }
    MarkdownOptions markdownOptions;
    markdownOptions.width = options_.wrap.value_or(kMaxWrapWidth);
    markdownOptions.title = options_.title;
    if (options_.theme) {
      ThemeReading theme = readTheme(*options_.theme, options_.themeName);
      for (const std::string& error : theme.errors)
        result_.diagnostics.push_back({Severity::error, 0, 0, error});
      markdownOptions.theme = theme.theme;
    }
    // The renderer writes the stored text itself; the places of its
    // characters are asked for (by rendering again) only if the markup
    // check finds something to tell, which Markdown's own markup never
    // gives in practice.
    const std::string_view source =
        utf8 ? std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size())
             : std::string_view(markdown);
    markdownOptions.stored = true;
    markdownOptions.places = false;
    RenderedMarkdown rendered = renderMarkdown(source, markdownOptions);
    if (!rendered.error.empty()) {
      report(Severity::error, {}, rendered.error);
      return std::nullopt;
    }
    for (const TransliterationNote& note : rendered.notes) {
      // Bytes that are not UTF-8 are reported above, each with its value.
      if (invalidUtf8_ && note.codePoint == 0xFFFD) continue;
      reportForm({note.line, note.column}, note.codePoint, note.form, note.cp437);
    }
    for (const UnshowableCharacter& c : rendered.unshowable)
      report(Severity::error, {c.place.line, c.place.column},
             "the Markdown renderer made " + describeCodePoint(c.codePoint) +
                 ", which code page 437 does not have");
    result_.text = std::move(rendered.stored);
    std::optional<RenderedMarkdown> placed;
    uint32_t outputLine = 0;
    for (size_t at = 0; at < result_.text.size();) {
      size_t end = at;
      while (end < result_.text.size() && result_.text[end] != kCr) ++end;
      ++outputLine;
      const auto bytes = std::span<const uint8_t>(result_.text).subspan(at, end - at);
      for (MarkupWarning& warning : markup_.addLine(bytes)) {
        if (!placed) {
          markdownOptions.places = true;
          placed = renderMarkdown(source, markdownOptions);
        }
        const MarkdownPlace place = placed->placeOf(outputLine, warning.column);
        warning.line = place.line;
        warning.column = warning.column <= bytes.size() ? place.column : 0;
      }
      at = end + 2;  // past the CR LF
    }
    return rendered.title;
  }

  // A line as the image stores it, ended by CR LF; its markup is checked
  // now, while its places are at hand. Each warning is told at the place in
  // the author's file that its byte came from (past the line's last byte:
  // the line's end).
  void storeLine(const Line& line) {
    for (MarkupWarning& warning : markup_.addLine(line.bytes)) {
      const size_t at = warning.column - 1;
      const Place place = at < line.places.size() ? line.places[at] : line.end;
      warning.line = place.line;
      warning.column = place.column;
    }
    result_.text.insert(result_.text.end(), line.bytes.begin(), line.bytes.end());
    result_.text.push_back(kCr);
    result_.text.push_back(kLf);
  }

  void reportMarkup() {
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
  void makeTitle(const std::optional<std::string>& headingTitle) {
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
  static void sortByPlace(std::vector<Diagnostic>& diagnostics) {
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

  std::span<const uint8_t> bytes_;
  std::string_view fileName_;
  const AuthoringOptions& options_;
  PreparedSource result_;
  MarkupChecker markup_;
  Line line_;     // the line being read
  Line escaped_;  // the line with --plain's tildes, or a piece of a wrapped one
  std::u32string chars_;
  uint32_t longLines_ = 0;  // without --wrap: lines longer than the screen
  Place firstLongLine_;     // the first cell past the screen of the first
  bool invalidUtf8_ = false;
};

}  // namespace

bool PreparedSource::failed() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::error; });
}

std::string PreparedSource::sourceText() const {
  return cp437ToUtf8(text);
}

PreparedSource prepareSource(std::span<const uint8_t> bytes, std::string_view fileName,
                             const AuthoringOptions& options) {
  return Preparer(bytes, fileName, options).run();
}

}  // namespace tildeshow
