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

int runCheck(const CheckOptions& options) {
  // A file is taken by the rule view takes it by: a document is checked as
  // it carries its text, a file with neither an image's signature nor a
  // trailer is a source text, and what view refuses is refused.
  ViewInput input = readViewInput(options.input);
  if (input.document) {
    const ImageReadResult read = DocumentImage::read(std::move(input.document->image));
    if (!read.image) throw UsageError(input.name + ": " + read.error);
    std::vector<std::string> lines;
    // An image's colours may be a renderer's, coloured digits among them.
    for (const MarkupWarning& warning :
         checkMarkup(read.image->text(), {}, {.colourBeforeDigit = false}))
      lines.push_back(input.name + ":" + std::to_string(warning.line) + ":" +
                      std::to_string(warning.column) + ": warning: " + warning.message);
    for (const std::string& line : keyTableDifferences(*read.image))
      lines.push_back(input.name + ": warning: " + line);
    printDiagnostics(lines, stdout);
    return lines.empty() ? 0 : 1;
  }
  // The title as make gives it, so that a name too long for the title bar
  // is refused here too.
  const std::string defaultTitle = options.input == "-"
                                       ? input.name
                                       : std::filesystem::path(options.input).filename().string();
  // check's findings are its output: on standard output, as linters print theirs.
  const PreparedSource prepared = prepareText(*input.text, input.name, defaultTitle, options.document);
  printDiagnostics(prepared, stdout);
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
