#pragma once
// The whole way from an author's source file to the text a document image
// carries: decoding (UTF-8 or code page 437 bytes), transliteration, tabs,
// plain text, wrapping, Markdown, the markup checks and the title. Every
// command that takes a source text (make, check, and what shows a text)
// goes through here, so each reads a source by the same rules and reports
// the same problems in the same words.
//
// Every problem of the file is found in one run. Each diagnostic names its
// place in the author's own file (for Markdown, the Markdown's lines and
// columns, not those of the markup made from it) in the form editors jump
// to: "FILE:LINE:COLUMN: warning: ..." or "...: error: ...".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/book.h"
#include "authoring/source_text.h"

namespace tildeshow {

enum class SourceFormat {
  automatic,  // Markdown for a name ending in .md or .markdown, else text
  text,       // tilde markup
  markdown,
};

struct AuthoringOptions {
  SourceEncoding encoding = SourceEncoding::automatic;
  int tabWidth = 8;  // 0 keeps tabs as bytes
  SourceFormat format = SourceFormat::automatic;
  bool plain = false;                // the text has no markup: every tilde shows as a tilde
  std::optional<int> wrap;           // break text lines longer than this many cells (20 to 80)
  bool strict = false;               // a character without a code page 437 form is an error
  std::optional<std::string> title;  // -t: the title bar's text, UTF-8 as typed
  // When neither -t nor a Markdown heading gives the title: the file's name.
  std::string defaultTitle;
  // A theme for Markdown: the file's contents and the name its errors give.
  std::optional<std::string> theme;
  std::string themeName;
  // One summary line each in place of every markup sequence that a scroll
  // to the right would cut and of every typographic character written in
  // its closest form (make and view say so once; check lists each).
  bool summarize = false;
  // The text is for an image, which a text too large cannot make (not so
  // for make --emit-source).
  bool forImage = true;
  // A text too large for one image: refused (forImage) or cut into the
  // parts of a book (authoring/book.h).
  BookMode book = BookMode::never;
};

enum class Severity { warning, error, note };

struct Diagnostic {
  Severity severity = Severity::warning;
  uint32_t line = 0;    // 1-based in the source; 0: the file as a whole
  uint32_t column = 0;  // 1-based in characters of the line; 0: the line as a whole
  std::string text;     // the whole line, "FILE:LINE:COLUMN: warning: ..."
};

struct PreparedSource {
  std::vector<uint8_t> text;   // code page 437, every line ending in CR LF
  std::vector<uint8_t> title;  // code page 437, at most 80 bytes
  bool markdown = false;       // the source was read as Markdown
  // In the order of their places in the source, the file's own first; a
  // text too large for a document last, with the note where it still fits.
  std::vector<Diagnostic> diagnostics;
  // Summarized: the typographic characters the summary line counts.
  uint32_t typographic = 0;
  // A book: the 0-based first line of each part in `text` (empty: one
  // document), and for a Markdown source each part's first heading (code
  // page 437; empty where it has none).
  std::vector<uint32_t> partLines;
  std::vector<std::vector<uint8_t>> partHeadings;

  bool failed() const;
  // The text as UTF-8 with LF line ends: a source that makes the same text
  // again, for authors who want to finish it by hand.
  std::string sourceText() const;
  // At most one line for the whole of the diagnostics, as viewing a text
  // tells them after the viewer ends: the one there is, else how many and
  // where `check` lists them; empty when there is none.
  std::string summary(std::string_view fileName) const;
};

// fileName: how diagnostics name the source ("standard input" for a pipe);
// with SourceFormat::automatic, also what decides whether it is Markdown.
PreparedSource prepareSource(std::span<const uint8_t> bytes, std::string_view fileName,
                             const AuthoringOptions& options);

}  // namespace tildeshow
