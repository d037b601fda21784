#include "source_image.h"

#include <filesystem>

#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "image/image_writer.h"
#include "platform/visible_text.h"

namespace tildeshow::cli {

void addSourceImageOptions(CLI::App& command, SourceImageOptions& options) {
  command
      .add_option("-t,--title", options.title,
                  "Title on the title bar, at most 80 characters (default: for Markdown its "
                  "first heading, else the input's file name)")
      ->type_name("TITLE")
      ->each([&options](const std::string&) { options.titleGiven = true; });
  addSourceOptions(command, options.source);
}

PreparedSource prepareText(const std::vector<uint8_t>& source, const std::string& name,
                           const std::string& defaultTitle, const SourceImageOptions& options,
                           bool summarize, bool forImage) {
  AuthoringOptions authoring = authoringOptionsOf(options.source);
  if (options.titleGiven) authoring.title = options.title;
  authoring.defaultTitle = defaultTitle;
  authoring.summarize = summarize;
  authoring.forImage = forImage;
  return prepareSource(source, name, authoring);
}

SourceImage imageOf(PreparedSource prepared, const std::string& name,
                    const SourceImageOptions& options, const std::string& notice,
                    const std::string& contentsFileName) {
  SourceImage made;
  const bool failed = prepared.failed();
  made.summary = prepared.summary(name);
  made.diagnostics.reserve(prepared.diagnostics.size());
  for (Diagnostic& diagnostic : prepared.diagnostics)
    made.diagnostics.push_back(std::move(diagnostic.text));
  if (failed) return made;

  ImageSource image;
  if (!notice.empty()) {
    const AuthoringOptions authoring = authoringOptionsOf(options.source);
    const SourceText words =
        convertSource(readSourceText(notice), {authoring.encoding, authoring.tabWidth});
    if (!words.error.empty()) throw UsageError(notice + ": " + words.error);
    image.notice = words.text;
  }
  if (!prepared.partLines.empty()) {
    BookImages book = bookImages(prepared, contentsFileName, image.notice);
    if (!book.error.empty()) {
      made.diagnostics.push_back(name + ": error: " + book.error);
      return made;
    }
    made.bytes = std::move(book.contents);
    made.parts = std::move(book.parts);
    made.partNames = std::move(book.names);
    return made;
  }
  image.text = std::move(prepared.text);
  image.title = std::move(prepared.title);
  // The writer refuses a document too large for the program segment, saying
  // by how many bytes and with how many lines.
  ImageBuild built = buildImage(std::move(image));
  if (built.bytes.empty()) {
    made.diagnostics.push_back(name + ": error: " + built.error);
    return made;
  }
  made.bytes = std::move(built.bytes);
  return made;
}

SourceImage makeSourceImage(const std::vector<uint8_t>& source, const std::string& name,
                            const std::string& defaultTitle, const SourceImageOptions& options,
                            const std::string& contentsFileName, bool summarize) {
  return imageOf(prepareText(source, name, defaultTitle, options, summarize), name, options, "",
                 contentsFileName);
}

std::string contentsNameFor(const std::string& source) {
  if (source == "-") return "BOOK.exe";
  std::filesystem::path name = std::filesystem::path(source).filename();
  name.replace_extension(".exe");
  return name.string();
}

std::vector<NamedImage> SourceImage::imageList(const std::string& contentsName) const {
  std::vector<NamedImage> images;
  images.push_back({contentsName, bytes});
  images.insert(images.end(), parts.begin(), parts.end());
  return images;
}

void printDiagnostics(const std::vector<std::string>& lines, std::FILE* out) {
  for (const std::string& line : lines) std::fprintf(out, "%s\n", visibleText(line).c_str());
  std::fflush(out);
}

}  // namespace tildeshow::cli
