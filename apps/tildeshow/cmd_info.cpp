// tildeshow info: what an author wants to know about a document image (one
// with a Windows viewer behind it too) or a self-displaying executable:
// title, size, room left, listing notice, the viewer its code regions hold,
// its KeyTable, notes.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/image_layout.h"
#include "image/native_trailer.h"
#include "image_report.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tildeshow::cli {
namespace {

namespace L = layout;

// Bytes as the screen shows them, each its glyph: CR, LF and the other
// controls too, so that nothing an image holds acts on the terminal or
// starts a line of the report of its own.
std::string glyphsOf(std::span<const uint8_t> bytes) {
  std::string out;
  for (const uint8_t b : bytes) utf8::append(out, kCp437Glyphs[b]);
  return out;
}

// The title bar's text without the NUL cells that centre it; a NUL inside shows blank.
std::string titleOf(const DocumentImage& image) {
  auto cells = image.bytes(L::kTitleBuffer.address, L::kTitleBuffer.size);
  std::size_t from = 0, to = cells.size();
  while (from < to && cells[from] == 0) ++from;
  while (to > from && cells[to - 1] == 0) --to;
  return glyphsOf(cells.subspan(from, to - from));
}

// The notice as a text listing shows it: up to its end byte, line by line.
std::vector<std::string> noticeLines(const DocumentImage& image) {
  auto block = image.bytes(L::kListingNotice.address, L::kListingNotice.size);
  std::vector<std::string> lines;
  std::vector<uint8_t> line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(glyphsOf(line));
    line.clear();
  };
  for (std::size_t i = 0; i < block.size() && block[i] != L::kListingNoticeEnd; ++i) {
    const uint8_t b = block[i];
    if (b == '\r') {
      if (i + 1 < block.size() && block[i + 1] == '\n') ++i;
      flush();
    } else if (b == '\n') {
      flush();
    } else {
      line.push_back(b);
    }
  }
  if (!line.empty()) flush();
  return lines;
}

// A book's parts, one line each: its name, lines, text and room.
void printParts(const DocumentImage& contents, const BookRead& book) {
  const std::vector<std::string> names = contentsPartNames(contents);
  std::printf("book:           the contents of %s\n", partsCounted(names.size()).c_str());
  for (std::size_t k = 0; k < book.parts.size(); ++k) {
    const DocumentImage& part = book.parts[k];
    const uint32_t end = part.imageEnd();
    std::printf("  %-13s %d lines, %u text bytes, %u bytes of room left\n",
                (names[k] + ":").c_str(), part.entryCount() - 1, unsigned{part.textLength()},
                static_cast<unsigned>(end < L::kImageEndLimit ? L::kImageEndLimit - end : 0));
  }
  if (!book.missing.empty())
    std::printf("  %-13s missing, or not a part of this book\n", (book.missing + ":").c_str());
}

int runInfo(const std::string& path) {
  DocumentFile file = readDocumentFile(path);
  const uint64_t fileBytes = file.fileBytes;
  const bool native = file.appended;
  const BookReader parts = bookBeside(path, std::move(file.parts));
  ImageReadResult read = DocumentImage::read(std::move(file.image));
  if (!read.image) throw UsageError(path + ": " + read.error);
  const DocumentImage& image = *read.image;

  const uint32_t imageSize = image.imageEnd() - L::kImageBase;
  std::printf("title:          %s\n", titleOf(image).c_str());
  std::printf("lines:          %d\n", image.entryCount() - 1);
  std::printf("text length:    %u bytes\n", unsigned{image.textLength()});
  std::printf("image size:     %u bytes (%u with its header)\n", imageSize,
              imageSize + L::kHeaderBytes);
  std::string kind;
  if (native) {
    kind = " (a self-displaying executable for x86-64 Linux)";
  } else if (file.windowsHeader != 0) {
    char at[16];
    std::snprintf(at, sizeof at, "0x%X", file.windowsHeader);
    kind =
        std::string(" (the image, then a Windows console viewer whose PE header is at ") + at + ")";
  }
  std::printf("file size:      %llu bytes%s\n", static_cast<unsigned long long>(fileBytes),
              kind.c_str());
  // Room up to where the image must end, below the loader's stack.
  const uint32_t end = image.imageEnd();
  std::printf("room left:      %u bytes in the program segment\n",
              static_cast<unsigned>(end < L::kImageEndLimit ? L::kImageEndLimit - end : 0));
  const CodeReport code = viewerCodeOf(image);
  std::printf("viewer code:    %s\n", describe(code).c_str());
  const std::vector<std::string> keys = keyTableDifferences(image);
  if (keys.empty()) {
    std::printf("key table:      standard\n");
  } else {
    std::printf("key table:\n");
    for (const std::string& line : keys) std::printf("  %s\n", line.c_str());
  }
  std::printf("listing notice:\n");
  for (const std::string& line : noticeLines(image)) std::printf("  %s\n", line.c_str());
  const BookRead book = bookPartsOf(image, parts);
  if (book.isBook()) printParts(image, book);
  if (const std::vector<std::string> notes = image.notes(); notes.empty()) {
    std::printf("notes:          none\n");
  } else {
    std::printf("notes:\n");
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
  }
  // The format's checks pass; what this version would not have made is said above.
  const bool asMade = code.kind == ViewerCode::thisVersion && keys.empty() &&
                      end <= L::kImageEndLimit && book.missing.empty();
  std::printf(asMade ? "checks passed\n"
                     : "checks passed, with the warnings above: DOS may not show it as meant\n");
  if (std::fflush(stdout) != 0) throw UsageError("cannot write to standard output");
  return 0;
}

}  // namespace

void addInfoCommand(CLI::App& app, int& exitStatus) {
  auto file = std::make_shared<std::string>();
  auto* info = app.add_subcommand(
      "info", "Describe a document image or self-displaying executable and check it");
  info->add_option("FILE", *file, "A document image or a self-displaying executable")
      ->required()
      ->type_name("");
  info->callback([file, &exitStatus] { exitStatus = runInfo(*file); });
}

}  // namespace tildeshow::cli
