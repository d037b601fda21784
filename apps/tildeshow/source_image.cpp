#include "source_image.h"

#include <cstdio>

#include "authoring/markup_check.h"
#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "image/image_writer.h"

namespace tildeshow::cli {
namespace {

constexpr size_t kTitleLimit = 80;

SourceEncoding encodingFrom(const std::string& name) {
  if (name == "utf-8") return SourceEncoding::utf8;
  if (name == "cp437") return SourceEncoding::cp437;
  return SourceEncoding::automatic;
}

}  // namespace

void addSourceImageOptions(CLI::App& command, SourceImageOptions& options) {
  command
      .add_option("-t,--title", options.title,
                  "Title on the title bar, at most 80 characters (default: the input's file name)")
      ->type_name("TITLE")
      ->each([&options](const std::string&) { options.titleGiven = true; });
  command
      .add_option("--encoding", options.encoding,
                  "How to read a text: auto (UTF-8 when it is valid UTF-8 and not plain "
                  "ASCII, else bytes as they are), utf-8, or cp437 (bytes as they are)")
      ->type_name("ENCODING")
      ->check(CLI::IsMember({"auto", "utf-8", "cp437"}))
      ->capture_default_str();
  command
      .add_option("--tabs", options.tabs,
                  "Expand a text's tabs to the next multiple of N columns; 0 keeps them as bytes")
      ->type_name("N")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
}

SourceImage makeSourceImage(const std::vector<uint8_t>& source, const std::string& name,
                            const std::string& defaultTitle, const SourceImageOptions& options,
                            const std::string& notice) {
  const SourceEncoding encoding = encodingFrom(options.encoding);
  const SourceText text = convertSource(source, {encoding, options.tabs});
  if (!text.error.empty()) throw UsageError(name + ": " + text.error);

  ImageSource image;
  image.text = text.text;

  // The title comes from the command line, typed in the terminal's UTF-8,
  // whatever the encoding of the text file.
  const std::string& title = options.titleGiven ? options.title : defaultTitle;
  const ConvertedLine convertedTitle = convertLine(
      title, encoding == SourceEncoding::utf8 ? SourceEncoding::utf8 : SourceEncoding::automatic);
  if (!convertedTitle.error.empty()) throw UsageError("the title, " + convertedTitle.error);
  if (convertedTitle.bytes.size() > kTitleLimit)
    throw UsageError("the title is " + std::to_string(convertedTitle.bytes.size()) +
                     " characters long; the title bar holds " + std::to_string(kTitleLimit));
  image.title = convertedTitle.bytes;

  if (!notice.empty()) {
    const SourceText words = convertSource(readSourceText(notice), {encoding, options.tabs});
    if (!words.error.empty()) throw UsageError(notice + ": " + words.error);
    image.notice = words.text;
  }

  // The writer refuses a document too large for the program segment, saying
  // by how many bytes and with how many lines.
  ImageBuild built = buildImage(image);
  if (built.bytes.empty()) throw UsageError(name + ": " + built.error);

  SourceImage made;
  made.bytes = std::move(built.bytes);
  for (const MarkupWarning& warning : checkMarkup(text.text, text.sourceColumns))
    made.warnings.push_back(name + ":" + std::to_string(warning.line) + ":" +
                            std::to_string(warning.column) + ": warning: " + warning.message);
  return made;
}

void printWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
}

}  // namespace tildeshow::cli
