#include "authoring/prepare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "authoring/clusters.h"
#include "authoring/encodings.h"
#include "authoring/preparer.h"
#include "image/image_layout.h"
#include "image/image_writer.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/visible_text.h"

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

// A text formatted for a pager: a backspace between two characters.
bool hasOverstrike(std::span<const uint8_t> bytes) {
  for (size_t at = 1; at + 1 < bytes.size(); ++at) {
    const void* found = std::memchr(bytes.data() + at, bytes::kBackspace, bytes.size() - 1 - at);
    if (found == nullptr) return false;
    at = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
    if (bytes[at - 1] >= 0x20 && bytes[at + 1] >= 0x20) return true;
  }
  return false;
}

}  // namespace

PreparedSource Preparer::run() {
  result_.markdown = options_.format == SourceFormat::markdown ||
                     (options_.format == SourceFormat::automatic &&
                      (endsWith(fileName_, ".md") || endsWith(fileName_, ".markdown")));
  decoding_ = decideEncoding();
  readTheme();
  std::optional<std::string> headingTitle;
  if (result_.markdown) {
    // The renderer sets colours in mid-line, where a scroll may cut them;
    // the author of the Markdown can do nothing about that.
    markup_ = MarkupChecker({.scrollCuts = false, .ordinaryTildes = false});
    headingTitle = renderMarkdownSource();
  } else {
    // Code page 437 named outright is its bytes as they are, the glyphs of
    // a backspace and a form feed too.
    printerControls_ = options_.encoding != SourceEncoding::cp437;
    // A pager's colours are tildeshow's, as a Markdown document's are.
    pager_ = printerControls_ && hasOverstrike(bytes_);
    markup_ = MarkupChecker({.scrollCuts = !pager_,
                             .onlyFirstScrollCut = options_.summarize,
                             .colourBeforeDigit = !pager_});
    // Line ends take two bytes where the source may have one.
    result_.text.reserve(bytes_.size() + bytes_.size() / 8 + 2);
    readText();
    reportLongLines();
    cutText();
  }
  closeRun();
  reportTypographic();
  reportMarkup();
  makeTitle(headingTitle);
  sortByPlace(result_.diagnostics);
  reportSize();
  return std::move(result_);
}

void Preparer::report(Severity severity, Place place, const std::string& message) {
  std::string text(fileName_);
  if (place.line != 0) {
    text += ':' + std::to_string(place.line);
    if (place.column != 0) text += ':' + std::to_string(place.column);
  }
  text += severity == Severity::error  ? ": error: "
          : severity == Severity::note ? ": note: "
                                       : ": warning: ";
  text += message;
  result_.diagnostics.push_back({severity, place.line, place.column, std::move(text)});
}

// A character stored in another form than written: it joins the run at
// hand when it is of the same kind, on the same line, with nothing but
// spaces between.
void Preparer::noteForm(Place place, std::u32string_view written, const Transliteration& form,
                        uint32_t spacesBefore) {
  const bool lineEndGlyph =
      written.size() == 1 && (written[0] == kCp437Glyphs[kCr] || written[0] == kCp437Glyphs[kLf]);
  // A check mark with its variation selector is a check mark.
  const std::u32string shown = written.size() == 1 ? std::u32string(written) : composed(written);
  const bool typographic =
      form.form == CharacterForm::transliterated && shown.size() == 1 && isTypographic(shown[0]);
  if (runOpen_ && run_.form == form.form && run_.typographic == typographic &&
      run_.lineEndGlyph == lineEndGlyph && run_.next.line == place.line &&
      place.column == run_.next.column + spacesBefore) {
    run_.written.append(spacesBefore, U' ');
    run_.cp437.append(spacesBefore, ' ');
  } else {
    closeRun();
    run_ = FormRun{place, place, {}, {}, 0, form.form, typographic, lineEndGlyph};
    runOpen_ = true;
  }
  run_.written += written;
  run_.cp437 += form.cp437;
  ++run_.characters;
  run_.next = {place.line, place.column + static_cast<uint32_t>(written.size())};
  runSpaces_ = 0;
}

void Preparer::closeRun() {
  runSpaces_ = 0;
  if (!runOpen_) return;
  runOpen_ = false;
  if (options_.summarize && run_.typographic && !options_.strict) {
    if (typographic_ == 0) firstTypographic_ = run_.first;
    typographic_ += run_.characters;
    return;
  }
  reportRun(run_);
}

void Preparer::reportRun(const FormRun& run) {
  const bool one = run.characters == 1;
  std::string message = one ? describeCluster(run.written)
                            : std::to_string(run.characters) + " characters \"" +
                                  visibleText(utf8::fromCodePoints(run.written)) + "\"";
  message +=
      run.lineEndGlyph ? (one ? " is the glyph of a line-end byte, which a line cannot hold"
                              : " are glyphs of line-end bytes, which a line cannot hold")
      : run.form == CharacterForm::replaced
          ? (one ? " has no code page 437 form at all" : " have no code page 437 form at all")
          : (one ? " has no code page 437 form" : " have no code page 437 form");
  if (options_.strict) return report(Severity::error, run.first, message);
  if (run.cp437.empty())
    message += "; left out";
  else
    message += "; written as \"" + cp437GlyphsAsUtf8(run.cp437) + "\"";
  report(Severity::warning, run.first, message);
}

// make and view: the typographic characters in one line.
void Preparer::reportTypographic() {
  if (typographic_ == 0) return;
  result_.typographic = typographic_;
  std::string first(fileName_);
  first +=
      ':' + std::to_string(firstTypographic_.line) + ':' + std::to_string(firstTypographic_.column);
  report(Severity::warning, {},
         typographic_ == 1
             ? "1 typographic character written in its closest code page 437 form, at " + first +
                   "; `tildeshow check` lists it"
             : std::to_string(typographic_) +
                   " typographic characters written in their closest code page 437 form, first "
                   "at " +
                   first + "; `tildeshow check` lists them");
}

// How the bytes are read. automatic takes UTF-8 when the file is
// well-formed UTF-8 with at least one character past ASCII; at a byte that
// is not UTF-8, it takes the single-byte encoding the bytes look most like,
// and says which and why.
namespace {

// The place of the byte at `to`, counted on from the byte at `from` and its
// place: a line ends at LF and at a CR that no LF follows; a character, or a
// byte that is not UTF-8, takes a column.
Place placeAfter(std::span<const uint8_t> bytes, size_t from, size_t to, Place place) {
  for (size_t at = from; at < to;) {
    const utf8::Decoded c = utf8::decode(bytes.data(), bytes.size(), at);
    if (c.codePoint == kLf && c.length == 1) {
      place = {place.line + 1, 1};
    } else if (c.codePoint == kCr && c.length == 1) {
      if (!(at + 1 < bytes.size() && bytes[at + 1] == kLf)) place = {place.line + 1, 1};
    } else {
      ++place.column;
    }
    at += static_cast<size_t>(std::max(c.length, 1));
  }
  return place;
}

// Bytes below 0x80 from `at` on, eight at a time: where the first that is
// not (or the last eight) begins.
size_t pastAsciiWords(std::span<const uint8_t> bytes, size_t at) {
  for (uint64_t word; at + 8 <= bytes.size(); at += 8) {
    std::memcpy(&word, bytes.data() + at, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  return at;
}

}  // namespace

SourceEncoding Preparer::decideEncoding() {
  if (options_.encoding != SourceEncoding::automatic && options_.encoding != SourceEncoding::utf8)
    return options_.encoding;
  // A byte order mark says UTF-8, and is no character of the first line.
  bool pastAscii = textStart() != 0;
  // Most bytes are ASCII, each a character of its own: the place of a byte
  // is counted only for one that is told about.
  size_t placedAt = textStart();
  Place placed{1, 1};
  auto placeOf = [&](size_t at) {
    placed = placeAfter(bytes_, placedAt, at, placed);
    placedAt = at;
    return placed;
  };
  for (size_t at = textStart(); at < bytes_.size();) {
    at = pastAsciiWords(bytes_, at);
    if (at == bytes_.size()) break;
    if (bytes_[at] < 0x80) {
      ++at;
      continue;
    }
    const utf8::Decoded c = utf8::decode(bytes_.data(), bytes_.size(), at);
    if (c.length == 0 && options_.encoding == SourceEncoding::utf8) {
      // Asked for UTF-8: every such byte is an error, read as "?".
      invalidUtf8_ = true;
      report(Severity::error, placeOf(at), "not valid UTF-8 (byte " + byteName(bytes_[at]) + ")");
      ++at;
      continue;
    }
    if (c.length == 0) {
      const SourceEncoding likeliest = likeliestSingleByteEncoding(bytes_);
      report(Severity::warning, placeOf(at),
             "byte " + byteName(bytes_[at]) + " is not UTF-8, so the whole file is read as " +
                 std::string(encodingName(likeliest)) +
                 ", which its bytes look most like (--encoding utf-8, latin1, windows-1252 or "
                 "cp437 to say which it is)");
      return likeliest;
    }
    pastAscii = true;  // a byte from 0x80 up begins a sequence of two or more
    at += static_cast<size_t>(c.length);
  }
  return options_.encoding == SourceEncoding::utf8 || pastAscii ? SourceEncoding::utf8
                                                                : SourceEncoding::cp437;
}

// Where the text begins: after a UTF-8 byte order mark, once the
// encoding is decided; while it is being decided, after any.
size_t Preparer::textStart() const {
  const bool bom =
      bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF;
  return bom && decoding_ == SourceEncoding::utf8 ? 3 : 0;
}

// --theme: a Markdown document's colours, and a pager's text's.
void Preparer::readTheme() {
  if (!options_.theme) return;
  ThemeReading theme = tildeshow::readTheme(*options_.theme, options_.themeName);
  for (std::string& error : theme.errors)
    result_.diagnostics.push_back({Severity::error, 0, 0, std::move(error)});
  theme_ = theme.theme;
}

void Preparer::reportMarkup() {
  // Summarized, the checker keeps only the first cut and counts the rest.
  const uint32_t scrollCuts = options_.summarize ? markup_.scrollCuts() : 0;
  Place firstCut;
  std::vector<MarkupWarning> warnings = markup_.finish();
  suggestPlain(warnings);
  for (MarkupWarning& warning : warnings) {
    const Place place{warning.line, warning.column};
    if (!(warning.kind == WarningKind::scrollCut && options_.summarize))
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

// A text whose tildes are all ordinary ones that the markup misreads (a
// path, a number) is better made with --plain: one line says so.
void Preparer::suggestPlain(const std::vector<MarkupWarning>& warnings) {
  if (result_.markdown || options_.plain) return;
  bool misread = false;  // a path or a number, not only a colour left or a scroll's cut
  for (const MarkupWarning& warning : warnings) {
    if (warning.kind == WarningKind::markup) return;
    misread = misread || warning.kind == WarningKind::tildeAsText;
  }
  if (misread)
    report(Severity::warning, {},
           "every tilde it warns about reads as ordinary text, not markup: with --plain each "
           "tilde shows as written");
}

void Preparer::takeCuts(const Cuts& cuts, const std::function<uint32_t(uint32_t)>& sourceLineOf) {
  result_.partLines = cuts.starts;
  if (cuts.lineTooLong)
    report(Severity::error, {sourceLineOf(*cuts.lineTooLong), 0},
           "this line alone is too long for a part of a book; split it");
  else if (cuts.tooManyParts)
    report(Severity::error, {},
           "the text makes more than " + std::to_string(kMostBookParts) +
               " parts, the most a book holds");
}

// A text too large for a document: make's refusal, and the last line of
// the source up to which it fits.
void Preparer::reportSize() {
  if (wantsBook()) return;  // a book, or its error told
  const std::string refusal = sizeRefusal(result_.text.size(), storedLines_);
  if (refusal.empty() || !options_.forImage) return;
  report(Severity::error, {}, refusal);
  if (lastFittingLine_ == 0)
    report(Severity::note, {1, 0}, "its first line alone does not fit; split it");
  else
    report(Severity::note, {lastFittingLine_, 0},
           "the text fits up to here; split the file after this line into documents of their "
           "own");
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
  std::u32string character;
  for (size_t at = 0; at < title.size();) {
    const uint8_t byte = static_cast<uint8_t>(title[at]);
    if (byte == kCr || byte == kLf) {
      report(Severity::error, {}, "the title holds a line end, which the title bar cannot");
      return;
    }
    const bool alone = at + 1 == title.size() || static_cast<uint8_t>(title[at + 1]) < 0x80;
    if (!utf8 || (byte < 0x80 && alone)) {
      bytes.push_back(byte);
      ++at;
      continue;
    }
    at += readCluster(title, at, character);
    if (character.empty()) {
      report(Severity::error, {}, "the title is not valid UTF-8 (byte " + byteName(byte) + ")");
      return;
    }
    const Transliteration t = transliterateCluster(character);
    if (t.form != CharacterForm::exact && t.form != CharacterForm::ignored) {
      std::string message =
          "the title's " + describeCluster(character) + " has no code page 437 form";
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

std::string PreparedSource::summary(std::string_view fileName) const {
  if (diagnostics.size() <= 1) return diagnostics.empty() ? std::string() : diagnostics[0].text;
  // The typographic characters' own line is one of them.
  const size_t warnings = diagnostics.size() - (typographic > 0 ? 1 : 0);
  const auto first = std::find_if(diagnostics.begin(), diagnostics.end(),
                                  [](const Diagnostic& d) { return d.line != 0; });
  std::string line(fileName);
  line += ": " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (first != diagnostics.end()) line += ", the first at line " + std::to_string(first->line);
  if (typographic > 0)
    line += ", and " + std::to_string(typographic) +
            " typographic characters in their closest code page 437 form";
  return line + "; `tildeshow check` lists them";
}

PreparedSource prepareSource(std::span<const uint8_t> bytes, std::string_view fileName,
                             const AuthoringOptions& options) {
  return preparing::Preparer(bytes, fileName, options).run();
}

}  // namespace tildeshow
