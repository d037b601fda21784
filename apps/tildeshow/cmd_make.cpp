// tildeshow make: turns an author's text into a document image, or with
// --native into a self-displaying executable for this machine.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/markup_check.h"
#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "html_page.h"
#include "image/image_writer.h"
#include "image/native_trailer.h"

namespace tildeshow::cli {
namespace {

constexpr size_t kTitleLimit = 80;

struct MakeOptions {
  std::string input;
  std::string output;
  std::string title;
  bool titleGiven = false;
  bool native = false;
  bool html = false;
  std::string encoding = "auto";
  int tabs = 8;
  std::string notice;
};

SourceEncoding encodingFrom(const std::string& name) {
  if (name == "utf-8") return SourceEncoding::utf8;
  if (name == "cp437") return SourceEncoding::cp437;
  return SourceEncoding::automatic;
}

std::string outputFor(const MakeOptions& options) {
  if (!options.output.empty()) return options.output;
  if (options.input == "-") throw UsageError("reading standard input needs -o OUT");
  std::filesystem::path out(options.input);
  out.replace_extension(".exe");
  return out.string();
}

int runMake(const MakeOptions& options) {
  const std::string output = outputFor(options);
  const bool fromStdin = options.input == "-";
  const std::string inputName = fromStdin ? "standard input" : options.input;
  if (!fromStdin && output != "-") {
    std::error_code ec;
    if (std::filesystem::equivalent(options.input, output, ec))
      throw UsageError("the output " + output + " would replace the input; name another with -o");
  }

  const std::vector<uint8_t> source = readSourceText(options.input);
  const SourceEncoding encoding = encodingFrom(options.encoding);
  const SourceText text = convertSource(source, {encoding, options.tabs});
  if (!text.error.empty()) throw UsageError(inputName + ": " + text.error);

  ImageSource image;
  image.text = text.text;

  std::string title = options.title;
  if (!options.titleGiven)
    title = std::filesystem::path(fromStdin ? output : options.input).filename().string();
  // The title comes from the command line, typed in the terminal's UTF-8,
  // whatever the encoding of the text file.
  const ConvertedLine convertedTitle = convertLine(
      title, encoding == SourceEncoding::utf8 ? SourceEncoding::utf8 : SourceEncoding::automatic);
  if (!convertedTitle.error.empty()) throw UsageError("the title, " + convertedTitle.error);
  if (convertedTitle.bytes.size() > kTitleLimit)
    throw UsageError("the title is " + std::to_string(convertedTitle.bytes.size()) +
                     " characters long; the title bar holds " + std::to_string(kTitleLimit));
  image.title = convertedTitle.bytes;

  if (!options.notice.empty()) {
    const SourceText notice =
        convertSource(readSourceText(options.notice), {encoding, options.tabs});
    if (!notice.error.empty()) throw UsageError(options.notice + ": " + notice.error);
    image.notice = notice.text;
  }

  // The writer refuses a document too large for the program segment, saying
  // by how many bytes and with how many lines.
  const ImageBuild built = buildImage(image);
  if (built.bytes.empty()) throw UsageError(inputName + ": " + built.error);

  for (const MarkupWarning& warning : checkMarkup(text.text, text.sourceColumns))
    std::fprintf(stderr, "%s:%u:%u: warning: %s\n", inputName.c_str(), warning.line, warning.column,
                 warning.message.c_str());

  std::vector<uint8_t> file;
  if (options.native) {
    // A self-displaying file that makes another keeps only its viewer part.
    file = ownProgram();
    file.insert(file.end(), built.bytes.begin(), built.bytes.end());
    const auto trailer = nativeTrailer(static_cast<uint32_t>(built.bytes.size()));
    file.insert(file.end(), trailer.begin(), trailer.end());
  } else {
    file = built.bytes;
  }
  // The page is made first: a refused page leaves no image behind either.
  const std::string page = options.html ? htmlPageOf(built.bytes) : std::string();
  writeOutput(output, file, options.native);
  if (options.html)
    writeOutput(htmlPathBeside(output), std::vector<uint8_t>(page.begin(), page.end()), false);
  return 0;
}

}  // namespace

void addMakeCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<MakeOptions>();
  auto* make = app.add_subcommand(
      "make", "Make a document image (or with --native a self-displaying executable) from a text");
  make->footer(
      "The text may be UTF-8 (converted to code page 437) or code page 437 bytes; line ends "
      "become CR LF. Its markup is checked as by `tildeshow check`, and warnings are printed "
      "on standard error without stopping the image. Errors leave no output file behind.");
  make->add_option("INPUT", options->input, "The source text; - reads standard input")->required();
  make->add_option("-t,--title", options->title,
                   "Title on the title bar, at most 80 characters (default: the input's file name)")
      ->type_name("TITLE")
      ->each([options](const std::string&) { options->titleGiven = true; });
  make->add_option("-o,--output", options->output,
                   "The file to write (default: INPUT with the extension .exe); - writes "
                   "standard output")
      ->type_name("OUT");
  make->add_flag("--native", options->native,
                 "Write a self-displaying executable for this machine: a copy of tildeshow "
                 "carrying the document, which shows it when started");
  make->add_flag("--html", options->html,
                 "Also write OUT with the extension .html: a page that shows the document in "
                 "a web browser");
  make->add_option("--encoding", options->encoding,
                   "How to read the text: auto (UTF-8 when it is valid UTF-8 and not plain "
                   "ASCII, else bytes as they are), utf-8, or cp437 (bytes as they are)")
      ->type_name("ENCODING")
      ->check(CLI::IsMember({"auto", "utf-8", "cp437"}))
      ->capture_default_str();
  make->add_option("--tabs", options->tabs,
                   "Expand tabs to the next multiple of N columns; 0 keeps them as bytes")
      ->type_name("N")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  make->add_option("--notice", options->notice,
                   "A file with the publisher's words for the listing notice (what DOS TYPE "
                   "shows of the file); it must fit the notice's fixed 389 bytes")
      ->type_name("FILE");
  make->callback([options, &exitStatus] { exitStatus = runMake(*options); });
}

}  // namespace tildeshow::cli
