// tildeshow check: reads a source text as make does and warns about markup
// that will not do what its author most likely meant. Given a document image
// or a self-displaying executable, it checks the text the image carries and
// names every KeyTable entry that differs from the standard table.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/markup_check.h"
#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "image_report.h"

namespace tildeshow::cli {
namespace {

struct CheckOptions {
  std::string input;
  std::string encoding = "auto";
  int tabs = 8;
};

int runCheck(const CheckOptions& options) {
  const bool fromStdin = options.input == "-";
  const std::string inputName = fromStdin ? "standard input" : options.input;
  // A document is checked as it carries its text; a file that reads as none
  // is a source text.
  ViewInput input = readViewInput(options.input);
  std::optional<DocumentImage> image;
  if (input.document) {
    image = std::move(DocumentImage::read(input.document->image).image);
    // Bytes that read as no image are a source text, even ones that begin with MZ.
    if (!image) input.text = std::move(input.document->image);
  }
  const std::vector<uint8_t> source = input.text ? std::move(*input.text) : std::vector<uint8_t>{};
  if (image) {
    const auto warnings = checkMarkup(image->text());
    for (const MarkupWarning& warning : warnings)
      std::printf("%s:%u:%u: warning: %s\n", inputName.c_str(), warning.line, warning.column,
                  warning.message.c_str());
    const auto keys = keyTableDifferences(*image);
    for (const std::string& line : keys)
      std::printf("%s: warning: %s\n", inputName.c_str(), line.c_str());
    std::fflush(stdout);
    return warnings.empty() && keys.empty() ? 0 : 1;
  }
  const SourceEncoding encoding = options.encoding == "utf-8"   ? SourceEncoding::utf8
                                  : options.encoding == "cp437" ? SourceEncoding::cp437
                                                                : SourceEncoding::automatic;
  const SourceText text = convertSource(source, {encoding, options.tabs});
  if (!text.error.empty()) throw UsageError(inputName + ": " + text.error);
  const auto warnings = checkMarkup(text.text, text.sourceColumns);
  for (const MarkupWarning& warning : warnings)
    std::printf("%s:%u:%u: warning: %s\n", inputName.c_str(), warning.line, warning.column,
                warning.message.c_str());
  std::fflush(stdout);
  return warnings.empty() ? 0 : 1;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<CheckOptions>();
  auto* check = app.add_subcommand(
      "check", "Warn about markup in a source text that will not do what it seems to say");
  check->footer(
      "Reads the text as make does and prints FILE:LINE:COLUMN: warning: ... for each "
      "problem. Exit status 1 when it warns, 0 when not, 2 when the text cannot be read.");
  check
      ->add_option("INPUT", options->input,
                   "The source text, or a document image or self-displaying executable to "
                   "check as stored; - reads standard input")
      ->required()
      ->type_name("");
  check->add_option("--encoding", options->encoding, "How to read the text, as for make")
      ->check(CLI::IsMember({"auto", "utf-8", "cp437"}))
      ->capture_default_str();
  check->add_option("--tabs", options->tabs, "Tab width, as for make (columns count after it)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  check->callback([options, &exitStatus] { exitStatus = runCheck(*options); });
}

}  // namespace tildeshow::cli
