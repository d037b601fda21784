// tildeshow text: writes a document's text to standard output, as stored or
// as UTF-8. Takes document images and self-displaying executables alike.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/native_trailer.h"

namespace tildeshow::cli {
namespace {

// The text of the image in a file goes to standard output, either byte for byte or through
// cp437ToUtf8. Unlike view, the command takes no plain source text: a file without an image ends
// in a UsageError before anything is written.
struct TextOptions {
  std::string file;
  bool utf8 = false;
};

int runText(const TextOptions& options) {
  // The stored bytes hold what a terminal would act on (an escape, a bell,
  // any byte of code page 437 that is a control elsewhere): they are for a
  // file or a pipe. On a terminal, --utf8 shows them as glyphs.
  if (!options.utf8 && ::isatty(STDOUT_FILENO))
    throw UsageError("standard output is a terminal; redirect it, or show the text with --utf8");
  DocumentFile file = readDocumentFile(options.file);
  ImageReadResult read = DocumentImage::read(std::move(file.image));
  if (!read.image) throw UsageError(options.file + ": " + read.error);
  // A book's contents: the whole text, its parts' one after the other.
  const BookRead book = bookPartsOf(*read.image, bookBeside(options.file, std::move(file.parts)));
  if (!book.missing.empty())
    throw UsageError(options.file + ": its book's part " + book.missing +
                     " is missing or not of this book");
  std::vector<std::span<const uint8_t>> texts{read.image->text()};
  if (book.whole()) {
    texts.clear();
    const int parts = static_cast<int>(book.parts.size());
    for (int k = 0; k < parts; ++k) texts.push_back(partOwnText(book.parts[k], k + 1, parts));
  }
  for (const std::span<const uint8_t> text : texts) {
    if (options.utf8) {
      const std::string out = cp437ToUtf8(text);
      std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
  if (std::fflush(stdout) != 0) throw UsageError("cannot write the text to standard output");
  return 0;
}

}  // namespace

void addTextCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<TextOptions>();
  auto* text = app.add_subcommand(
      "text", "Write a document's text to standard output, as stored or as UTF-8");
  text->footer(
      "As stored: code page 437 with CR LF line ends, into a file or a pipe (a terminal is "
      "refused: those bytes would act on it). With --utf8: every byte as the glyph the screen "
      "shows, LF line ends; made into an image again it gives the same text. Of a book's "
      "contents, the whole text: every part's, in order, without the lines that end each.");
  text->add_option("FILE", options->file, "A document image or a self-displaying executable")
      ->required()
      ->type_name("");
  text->add_flag("--utf8", options->utf8,
                 "Convert to UTF-8, every byte as the glyph the screen shows, CR LF to LF");
  text->callback([options, &exitStatus] { exitStatus = runText(*options); });
}

}  // namespace tildeshow::cli
