// tildeshow html: one self-contained HTML file that shows a document in any
// web browser, opened from the disk or a web server alike: the image's bytes
// in base64, the viewer compiled to WebAssembly, the font and the page's
// script inside, and the text again as the reader sees it, for reading aids,
// copying and the browser's find.

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtin_document.h"
#include "commands.h"
#include "file_io.h"
#include "html_page.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/image_writer.h"
#include "image/native_trailer.h"
#include "source_image.h"
#include "web/web_text.h"

namespace tildeshow::cli {

// The command settles on the bytes of one image, from the built-in document or through
// imageOfInput, has htmlPageOf turn them into a page and writes it. htmlPageOf reads the bytes as
// an image itself, because the title and the readable text come from the parsed image while the
// page carries the bytes as given. Misuse and unreadable images are thrown as UsageError; a
// refused text has its problems printed and ends in status 2. Either way the page is not written,
// since writeOutput comes last.
extern const std::string_view kWebPageTemplate;

namespace {

constexpr std::string_view kTitlePlace = "{{TILDESHOW_TITLE}}";
constexpr std::string_view kHeadingPlace = "{{TILDESHOW_HEADING}}";
constexpr std::string_view kTextPlace = "{{TILDESHOW_TEXT}}";
constexpr std::string_view kImagePlace = "{{TILDESHOW_IMAGE}}";

// Takes three bytes at a time as one 24-bit number and writes it as four digits of six bits each;
// a last group of one or two bytes is padded with = signs. The two bytes 4D 5A, for example, give
// TVo=.
std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for each group of three bytes begun, and one line break for every 57 bytes, which
  // make 76 digits. 100 bytes need 136 digits and 1 break; 138 are reserved.
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 1);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = uint32_t{bytes[i]} << 16 |
                       (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    // i / 3 is the group's index, so a break follows groups 18, 37 and so on; a shorter last line
    // gets none.
    if ((i / 3) % 19 == 18) out += '\n';  // lines of 76 digits
  }
  return out;
}

// The template with each place filled once. The places are found in the
// template alone, so a document that holds the text of a place is shown
// as it is.
std::string filled(std::string_view page,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  // Pairs each place's offset with a pointer into values, so the large strings are not copied
  // again. The list lives until the call returns.
  std::vector<std::pair<std::size_t, const std::pair<std::string_view, std::string>*>> at;
  for (const auto& value : values) {
    const std::size_t where = page.find(value.first);
    if (where == std::string_view::npos)
      throw UsageError("the carried page template has no place for " + std::string(value.first));
    at.emplace_back(where, &value);
  }
  // Ordered by offset, so the caller may list the values in any order. In a{{X}}b the loop copies
  // a, adds the value, sets from to 1 + 5 = 6, and the last append copies b.
  std::sort(at.begin(), at.end());
  std::string out;
  std::size_t from = 0;
  for (const auto& [where, value] : at) {
    out.append(page.substr(from, where - from));
    out += value->second;
    from = where + value->first.size();
  }
  out.append(page.substr(from));
  return out;
}

// An image, a self-displaying executable, or a text made into an image as
// `tildeshow make` would make it; a book's contents and its parts (from the
// files beside it, the file that carries them, or the text made into one).
// Empty: a text refused, its problems printed.
std::optional<std::vector<NamedImage>> imagesOfInput(const std::string& path) {
  ViewInput input = readViewInput(path);
  const std::string contentsName = contentsNameFor(path);
  if (input.document) {
    const ImageReadResult read = DocumentImage::read(input.document->image);
    if (!read.image) throw UsageError(path + ": " + read.error);
    const BookRead book =
        bookPartsOf(*read.image, bookBeside(path, std::move(input.document->parts)));
    if (!book.missing.empty())
      throw UsageError(path + ": its book's part " + book.missing + " is missing or not of it");
    const std::vector<std::string> names = contentsPartNames(*read.image);
    std::vector<NamedImage> images{{contentsName, std::move(input.document->image)}};
    for (std::size_t k = 0; k < book.parts.size(); ++k)
      images.push_back({names[k], book.parts[k].fileBytes()});
    return images;
  }
  const std::string title = std::filesystem::path(path).filename().string();
  SourceImage made =
      makeSourceImage(*input.text, input.name, title, SourceImageOptions{}, contentsName, true);
  printDiagnostics(made.diagnostics);
  if (made.refused()) return std::nullopt;
  return made.imageList(contentsName);
}

struct HtmlOptions {
  std::string file;
  std::string output;
};

int runHtml(const HtmlOptions& options) {
  const bool builtin = options.file.empty();
  std::string output = options.output;
  if (output.empty()) output = builtin ? "tildeshow.html" : htmlPathBeside(options.file);
  if (!builtin) refuseOutputsOverInputs({{"the input", options.file}}, {{"the output", output}});
  std::vector<NamedImage> images;
  if (builtin) {
    const auto bytes = builtinDocumentImage();
    images.push_back({"TILDESHOW.EXE", {bytes.begin(), bytes.end()}});
  } else {
    std::optional<std::vector<NamedImage>> made = imagesOfInput(options.file);
    if (!made) return 2;
    images = std::move(*made);
  }
  const std::string page = htmlPageOf(images);
  writeOutput(output, std::vector<uint8_t>(page.begin(), page.end()), false);
  return 0;
}

}  // namespace

// Only the last extension is replaced: a.b.txt gives a.b.html, and a name without one gains it.
std::string htmlPathBeside(const std::string& path) {
  std::filesystem::path out(path);
  out.replace_extension(".html");
  return out.string();
}

std::string htmlPageOf(std::span<const NamedImage> images) {
  if (kWebPageTemplate.empty())
    throw UsageError(
        "this tildeshow was built without the browser viewer (emscripten was not installed)");
  ImageReadResult read = DocumentImage::read(images.front().bytes);
  if (!read.image) throw UsageError("the image: " + read.error);
  // The page is ASCII throughout, so it reads the same whatever character
  // set a server claims for it.
  const std::string title = web::asciiHtml(
      web::titleText(read.image->bytes(layout::kTitleBuffer.address, layout::kTitleBuffer.size)));
  // A book's reader finds its whole text there, the parts' one after the other.
  std::string text;
  const BookRead book = bookPartsOf(*read.image, [&](std::string_view name) {
    for (const NamedImage& image : images)
      if (image.name == name) return std::optional(image.bytes);
    return std::optional<std::vector<uint8_t>>();
  });
  if (book.whole()) {
    for (std::size_t k = 0; k < book.parts.size(); ++k)
      text += web::readableText(
          partOwnText(book.parts[k], static_cast<int>(k + 1), static_cast<int>(book.parts.size())));
  } else {
    text = web::readableText(read.image->text());
  }
  return filled(
      kWebPageTemplate,
      {{kTitlePlace, title},
       {kHeadingPlace, title},
       {kTextPlace, web::asciiHtml(text)},
       {kImagePlace, base64(images.size() == 1 ? images.front().bytes : imageList(images))}});
}

void addHtmlCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<HtmlOptions>();
  auto* html = app.add_subcommand(
      "html", "Write one self-contained HTML page that shows a document in a web browser");
  html->footer(
      "FILE: a document image, a self-displaying executable, or a text made into an image as "
      "`tildeshow make` makes it; none: the built-in document. The page needs no network and "
      "no other file; it works opened from the disk.");
  html->add_option("FILE", options->file, "The document (default: the built-in document)")
      ->type_name("FILE");
  html->add_option("-o,--output", options->output,
                   "The page to write (default: FILE with the extension .html, or "
                   "tildeshow.html for the built-in document)")
      ->type_name("OUT.html");
  // The callback runs after this function has returned, so it shares ownership of the options;
  // exitStatus is a reference and must outlive the parse.
  html->callback([options, &exitStatus] { exitStatus = runHtml(*options); });
}

}  // namespace tildeshow::cli
