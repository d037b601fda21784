// A Markdown source: rendered into tilde markup, its warnings told at their
// places in the Markdown.
#include "authoring/markdown.h"
#include "authoring/preparer.h"
#include "authoring/theme.h"
#include "authoring/wrap.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow::preparing {

// Markdown: rendered into tilde markup, every character already in a form
// the code page has. Returns the first heading's text.
std::optional<std::string> Preparer::renderMarkdownSource(bool utf8) {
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
  for (const MarkdownWarning& warning : rendered.warnings)
    report(Severity::warning, {warning.place.line, warning.place.column}, warning.message);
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

}  // namespace tildeshow::preparing
