// tildeshow check: reads a source text as make does and warns about markup
// that will not do what its author most likely meant. Given a document image
// or a self-displaying executable, it checks the text the image carries and
// names every KeyTable entry that differs from the standard table.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/markup_check.h"
#include "authoring/prepare.h"
#include "commands.h"
#include "file_io.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "image_report.h"
#include "source_image.h"

namespace tildeshow::cli {
namespace {

struct CheckOptions {
  std::string input;
  SourceImageOptions document;
};

// The warnings of an image as stored: its markup, its KeyTable.
void checkImage(const DocumentImage& image, const std::string& name,
                std::vector<std::string>& lines) {
  // An image's colours may be a renderer's, coloured digits among them.
  for (const MarkupWarning& warning : checkMarkup(image.text(), {}, {.colourBeforeDigit = false}))
    lines.push_back(name + ":" + std::to_string(warning.line) + ":" +
                    std::to_string(warning.column) + ": warning: " + warning.message);
  for (const std::string& line : keyTableDifferences(image))
    lines.push_back(name + ": warning: " + line);
}

int runCheck(const CheckOptions& options) {
  // A file is taken by the rule view takes it by: a document is checked as
  // it carries its text, a file with neither an image's signature nor a
  // trailer is a source text, and what view refuses is refused.
  ViewInput input = readViewInput(options.input);
  if (input.document) {
    const ImageReadResult read = DocumentImage::read(std::move(input.document->image));
    if (!read.image) throw UsageError(input.name + ": " + read.error);
    std::vector<std::string> lines;
    checkImage(*read.image, input.name, lines);
    // A book's contents: every part too, each by its path beside it.
    const BookRead book =
        bookPartsOf(*read.image, bookBeside(options.input, std::move(input.document->parts)));
    const std::vector<std::string> names = contentsPartNames(*read.image);
    const std::filesystem::path folder = std::filesystem::path(options.input).parent_path();
    for (std::size_t k = 0; k < book.parts.size(); ++k)
      checkImage(book.parts[k], (folder / names[k]).string(), lines);
    if (book.isBook())
      lines.push_back(input.name + ": note: the contents of a book of " +
                      partsCounted(names.size()) + ", each checked");
    if (!book.missing.empty()) {
      lines.push_back(input.name + ": error: its book's part " + book.missing +
                      " is missing or not of this book");
      printDiagnostics(lines, stdout);
      return 2;
    }
    printDiagnostics(lines, stdout);
    return lines.size() == (book.isBook() ? 1u : 0u) ? 0 : 1;
  }
  // The title as make gives it, so that a name too long for the title bar
  // is refused here too.
  const std::string defaultTitle =
      options.input == "-" ? input.name : std::filesystem::path(options.input).filename().string();
  // check's findings are its output: on standard output, as linters print theirs.
  const PreparedSource prepared =
      prepareText(*input.text, input.name, defaultTitle, options.document);
  printDiagnostics(prepared, stdout);
  if (!prepared.failed() && !prepared.partLines.empty())
    printDiagnostics({input.name + ": note: the text will be a book: its contents and " +
                      partsCounted(prepared.partLines.size()) + ", each a document of its own"},
                     stdout);
  return prepared.failed() ? 2 : prepared.diagnostics.empty() ? 0 : 1;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<CheckOptions>();
  auto* check = app.add_subcommand(
      "check", "Warn about markup in a source text that will not do what it seems to say");
  check->footer(
      "Reads the text as make does and prints every problem of it on standard output, as "
      "FILE:LINE:COLUMN: warning: ... or error: ... (LINE and COLUMN in the source, for "
      "Markdown the Markdown's). Exit status 0 when there is none, 1 when it only warns, "
      "2 when make would refuse the text or it cannot be read.");
  check
      ->add_option("INPUT", options->input,
                   "The source text, or a document image or self-displaying executable to "
                   "check as stored; - reads standard input")
      ->required()
      ->type_name("");
  addSourceImageOptions(*check, options->document);
  check->callback([options, &exitStatus] { exitStatus = runCheck(*options); });
}

}  // namespace tildeshow::cli
