#pragma once
// A document image made from an author's source text, in memory: what make
// writes and what view and html show of a text. The options that shape the
// document (as opposed to where make writes it) are defined here once, for
// every command that makes one.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/prepare.h"
#include "image/book.h"
#include "source_options.h"

namespace tildeshow::cli {

struct SourceImageOptions {
  std::string title;  // -t; empty: for Markdown its first heading, else the default title
  bool titleGiven = false;
  SourceFlags source;  // how the text is read
};

// -t/--title and the options of reading a source text, bound to `options`.
// Registered on the command line and on a subcommand alike, they may be
// written before or after the subcommand's name.
void addSourceImageOptions(CLI::App& command, SourceImageOptions& options);

// Reads the source by those options: every problem found, each a line
// "NAME:LINE:COLUMN: warning|error: ..." in the author's own file.
// `defaultTitle` is the title without -t or a Markdown heading;
// `summarize`: one line each for the markup a scroll right would cut and
// the typographic characters written in their closest form; `forImage`:
// a text too large for an image is refused.
PreparedSource prepareText(const std::vector<uint8_t>& source, const std::string& name,
                           const std::string& defaultTitle, const SourceImageOptions& options,
                           bool summarize = false, bool forImage = true);

struct SourceImage {
  std::vector<uint8_t> bytes;            // empty: refused (an error, or it does not fit)
  std::vector<std::string> diagnostics;  // every line, warnings and errors
  std::string summary;                   // at most one line for them all (PreparedSource)
  // A book: `bytes` is its contents, and these its parts, named as the
  // contents runs them (empty: one document).
  std::vector<NamedImage> parts;
  BookPartNames partNames;
  bool refused() const { return bytes.empty(); }
  // The contents and the parts, for a file that carries them all.
  std::vector<NamedImage> imageList(const std::string& contentsName) const;
};

// The image of a prepared text, which it takes apart (its text becomes the
// image's). `notice` is a file of the publisher's words (empty: our own). A
// text that does not fit adds its error line. A book's parts are named
// after `contentsFileName`, the contents' file name.
SourceImage imageOf(PreparedSource prepared, const std::string& name,
                    const SourceImageOptions& options, const std::string& notice,
                    const std::string& contentsFileName);

// prepareText, then imageOf.
SourceImage makeSourceImage(const std::vector<uint8_t>& source, const std::string& name,
                            const std::string& defaultTitle, const SourceImageOptions& options,
                            const std::string& contentsFileName, bool summarize = false);

// The contents' file name of a book made from `source` where no output is
// named: the source's stem and ".exe" ("BOOK.exe" for standard input).
std::string contentsNameFor(const std::string& source);

// Prints the lines to `out` (make and view: standard error).
void printDiagnostics(const std::vector<std::string>& lines, std::FILE* out = stderr);

}  // namespace tildeshow::cli
