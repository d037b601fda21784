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
#include "image/book.h"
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

// The program of a file for Windows too, or a UsageError.
std::vector<uint8_t> withWindowsViewer(std::span<const uint8_t> image) {
  const std::span<const uint8_t> viewer = windowsViewerProgram();
  if (viewer.empty())
    throw UsageError(
        "this tildeshow was built without its Windows viewer: --windows is not available");
  WindowsFile made = windowsExecutable(image, viewer);
  if (!made.error.empty()) throw UsageError(made.error);
  return std::move(made.bytes);
}

std::vector<uint8_t> withNativeViewer(std::span<const uint8_t> carried) {
  // The viewer alone, linked statically, so the file runs wherever it is
  // sent, whatever that machine has installed.
  const std::span<const uint8_t> viewer = nativeViewerProgram();
  std::vector<uint8_t> file(viewer.begin(), viewer.end());
  file.insert(file.end(), carried.begin(), carried.end());
  return file;
}

// "a.exe, b.exe and c.exe"
std::string listOf(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k)
    out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return out;
}

// A book: the contents at the output and its parts beside it, or with
// --native one file that carries them all; with --html a page that does.
// Every file is made before any is written, and all are written or none.
int writeBook(const MakeOptions& options, const std::vector<NamedFile>& inputs,
              const std::string& output, const std::string& inputName, const SourceImage& book) {
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  const std::string contentsName = std::filesystem::path(output).filename().string();
  const std::vector<NamedImage> images = book.imageList(contentsName);
  const std::string partNames = book.parts.size() == 1
                                    ? book.parts.front().name
                                    : book.parts.front().name + " to " + book.parts.back().name;
  std::vector<OutputFile> files;
  std::vector<std::string> said;
  if (options.native) {
    files.push_back({output, withNativeViewer(imageList(images))});
    said.push_back(output + ", a self-displaying executable that carries them all");
  } else {
    if (output == "-")
      throw UsageError(
          "a book is several files, which standard output cannot hold: name its "
          "contents with -o NAME.EXE (or make one file of it with --native)");
    for (const NamedImage& image : images)
      files.push_back({image.name == contentsName ? output : (folder / image.name).string(),
                       options.windows ? withWindowsViewer(image.bytes) : image.bytes});
    said.push_back(output + ", the contents, and " + partNames +
                   (folder.empty() ? "" : " beside it"));
  }
  if (options.html) {
    const std::string page = htmlPageOf(images);
    files.push_back({htmlPathBeside(output), std::vector<uint8_t>(page.begin(), page.end())});
    said.push_back(files.back().path + ", a page that carries them all");
  }
  std::vector<NamedFile> outputs;
  for (const OutputFile& file : files) outputs.push_back({"an output", file.path});
  refuseOutputsOverInputs(inputs, outputs);
  if (options.native) {
    writeOutput(output, files.front().bytes, true);
    if (options.html) writeOutputs({files.back()});
  } else {
    writeOutputs(files);
  }
  std::string line =
      inputName + ": note: a book of " + partsCounted(book.parts.size()) + ": " + listOf(said);
  if (book.partNames.cut && !options.native)
    line += " (DOS names: the name cut to " + book.partNames.stem + ", then the part's number)";
  printDiagnostics({line});
  if (!options.native && !isDosFileName(contentsName))
    printDiagnostics({inputName + ": warning: " + contentsName +
                      " is no DOS file name (8 characters, a dot and 3): DOS finds its parts by "
                      "the names above, but names the contents another way"});
  return 0;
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
  const std::string contentsName = output == "-"
                                       ? contentsNameFor(options.input)
                                       : std::filesystem::path(output).filename().string();
  SourceImage built =
      imageOf(std::move(prepared), inputName, options.document, options.notice, contentsName);
  printDiagnostics(built.diagnostics);
  if (built.refused()) return 2;
  if (!built.parts.empty()) return writeBook(options, inputs, output, inputName, built);

  // The page is made first: a refused page leaves no image behind either.
  const std::string page = options.html ? htmlPageOf(built.imageList(contentsName)) : std::string();
  std::vector<uint8_t> file;
  if (options.native) {
    std::vector<uint8_t> carried = built.bytes;
    const auto trailer = nativeTrailer(static_cast<uint32_t>(built.bytes.size()));
    carried.insert(carried.end(), trailer.begin(), trailer.end());
    file = withNativeViewer(carried);
  } else if (options.windows) {
    // The image as DOS runs it, and behind it the Windows console viewer,
    // which Windows runs instead.
    file = withWindowsViewer(built.bytes);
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
      "the image, errors leave no output file behind (exit status 2). A text too large for one "
      "image becomes a book: OUT, its contents, and its parts beside it (OUT's name cut to fit "
      "DOS, and a number), or with --native one file that carries them all.");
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
