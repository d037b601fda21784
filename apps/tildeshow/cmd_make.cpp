// tildeshow make: turns an author's text into a document image, with
// --windows into one that shows itself on Windows too, or with --native
// into a self-displaying executable for x86-64 Linux.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "html_page.h"
#include "image/native_trailer.h"
#include "image/windows_program.h"
#include "native_viewer.h"
#include "source_image.h"
#include "windows_viewer.h"

namespace tildeshow::cli {
namespace {

struct MakeOptions {
  std::string input;
  std::string output;
  bool native = false;
  bool windows = false;
  bool html = false;
  bool emitSource = false;
  SourceImageOptions document;
  std::string notice;
};

std::string outputFor(const MakeOptions& options) {
  if (!options.output.empty()) return options.output;
  if (options.input == "-") throw UsageError("reading standard input needs -o OUT");
  std::filesystem::path out(options.input);
  out.replace_extension(".exe");
  return out.string();
}

int runMake(const MakeOptions& options) {
  const bool toStdout = options.emitSource && options.output.empty();
  const std::string output = toStdout ? "-" : outputFor(options);
  const bool fromStdin = options.input == "-";
  const std::string inputName = fromStdin ? "standard input" : options.input;
  std::vector<NamedFile> inputs = {{"the input", options.input}};
  if (!options.document.source.theme.empty())
    inputs.push_back({"the theme", options.document.source.theme});
  if (!options.notice.empty()) inputs.push_back({"the notice", options.notice});
  std::vector<NamedFile> outputs = {{"the output", output}};
  if (options.html) outputs.push_back({"the page", htmlPathBeside(output)});
  refuseOutputsOverInputs(inputs, outputs);

  const std::string defaultTitle =
      std::filesystem::path(fromStdin ? output : options.input).filename().string();
  // The source is let go once read: only the text made from it goes on.
  PreparedSource prepared = prepareText(readSourceText(options.input), inputName, defaultTitle,
                                        options.document, true, !options.emitSource);
  if (options.emitSource) {
    printDiagnostics(prepared, stderr);
    if (prepared.failed()) return 2;
    const std::string text = prepared.sourceText();
    if (toStdout) {
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
          std::fflush(stdout) != 0)
        throw UsageError("standard output: the source text could not be written");
    } else {
      writeOutput(output, std::vector<uint8_t>(text.begin(), text.end()), false);
    }
    return 0;
  }
  SourceImage built = imageOf(std::move(prepared), inputName, options.document, options.notice);
  printDiagnostics(built.diagnostics);
  if (built.refused()) return 2;

  // The page is made first: a refused page leaves no image behind either.
  const std::string page = options.html ? htmlPageOf(built.bytes) : std::string();
  std::vector<uint8_t> file;
  if (options.native) {
    // The viewer alone, linked statically, so the file runs wherever it is
    // sent, whatever that machine has installed.
    const std::span<const uint8_t> viewer = nativeViewerProgram();
    file.assign(viewer.begin(), viewer.end());
    file.insert(file.end(), built.bytes.begin(), built.bytes.end());
    const auto trailer = nativeTrailer(static_cast<uint32_t>(built.bytes.size()));
    file.insert(file.end(), trailer.begin(), trailer.end());
  } else if (options.windows) {
    // The image as DOS runs it, and behind it the Windows console viewer,
    // which Windows runs instead.
    const std::span<const uint8_t> viewer = windowsViewerProgram();
    if (viewer.empty())
      throw UsageError(
          "this tildeshow was built without its Windows viewer: --windows is not "
          "available");
    WindowsFile made = windowsExecutable(built.bytes, viewer);
    if (!made.error.empty()) throw UsageError(made.error);
    file = std::move(made.bytes);
  } else {
    file = std::move(built.bytes);
  }
  writeOutput(output, file, options.native);
  if (options.html)
    writeOutput(htmlPathBeside(output), std::vector<uint8_t>(page.begin(), page.end()), false);
  return 0;
}

}  // namespace

void addMakeCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<MakeOptions>();
  auto* make = app.add_subcommand(
      "make",
      "Make a document image (with --windows one that shows itself on Windows too, with "
      "--native a self-displaying executable for Linux) from a text");
  make->footer(
      "The text may be UTF-8 (converted to code page 437, a character the code page lacks "
      "in its closest form) or code page 437 bytes, tilde markup or Markdown; line ends "
      "become CR LF. Its markup is checked as by `tildeshow check`. Every problem is printed "
      "on standard error as FILE:LINE:COLUMN: warning: or error: ...; warnings do not stop "
      "the image, errors leave no output file behind (exit status 2).");
  make->add_option("INPUT", options->input, "The source text; - reads standard input")
      ->required()
      ->type_name("");
  make->add_option("-o,--output", options->output,
                   "The file to write (default: INPUT with the extension .exe); - writes "
                   "standard output")
      ->type_name("OUT");
  auto* native =
      make->add_flag("--native", options->native,
                     "Write a self-displaying executable for x86-64 Linux: a small viewer, "
                     "linked statically, carrying the document, which shows it when started");
  auto* windows =
      make->add_flag("--windows", options->windows,
                     "Write an image that shows itself on Windows too: DOS runs the image as "
                     "always, Windows 10 and 11 run the console viewer that follows it")
          ->excludes(native);
  auto* html =
      make->add_flag("--html", options->html,
                     "Also write OUT with the extension .html: a page that shows the document in "
                     "a web browser");
  addSourceImageOptions(*make, options->document);
  make->add_flag("--emit-source", options->emitSource,
                 "Write the text the image would carry, as a UTF-8 source text with tilde "
                 "markup (for Markdown, the markup made from it), instead of an image: to OUT "
                 "with -o, else to standard output")
      ->excludes(native)
      ->excludes(windows)
      ->excludes(html);
  make->add_option("--notice", options->notice,
                   "A file with the publisher's words for the listing notice (what DOS TYPE "
                   "shows of the file); it must fit the notice's fixed 389 bytes")
      ->type_name("FILE");
  make->callback([options, &exitStatus] { exitStatus = runMake(*options); });
}

}  // namespace tildeshow::cli
