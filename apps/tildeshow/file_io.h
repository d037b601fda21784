#pragma once
// Reading and writing whole files for the subcommands. Every failure is a
// UsageError: one line naming the file and what went wrong.
//
// Nothing is read past what the largest valid input of its kind can be, and
// more is refused naming that limit, so no input (a device that never ends,
// a sparse file of gigabytes) can use up memory. Files are opened without
// waiting: a FIFO nobody writes to reads as empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/book.h"

namespace tildeshow::cli {

// A document image, or a self-displaying executable: the image it carries,
// by the one rule that decides which (see image/native_trailer.h).
struct DocumentFile {
  std::vector<uint8_t> image;
  std::vector<NamedImage> parts;  // a book's parts carried with its contents
  bool appended = false;          // from a self-displaying executable
  uint32_t windowsHeader = 0;     // a Windows viewer's PE header follows the image here
  uint64_t fileBytes = 0;
};
DocumentFile readDocumentFile(const std::string& path);

// What view, check and html take: the document a file carries, or, from a file with neither
// an image at its start nor a trailer at its end, the file as a source text
// (within a source text's bound). "-" reads standard input.
struct ViewInput {
  std::string name;  // the path, or "standard input"
  std::optional<DocumentFile> document;
  std::optional<std::vector<uint8_t>> text;
};
ViewInput readViewInput(const std::string& path);

// The other documents of a book whose contents is the file at `path`: the
// regular files beside it, read by the rule readDocumentFile reads by (one
// that is not there or does not read is none). A file that carries its
// parts has them read from it instead.
BookReader bookBeside(const std::string& path, std::vector<NamedImage> carried = {});

// A source text for make and check; "-" reads standard input.
std::vector<uint8_t> readSourceText(const std::string& path);

// A file a command reads or writes, and what it is to the command ("the
// input", "the theme", "the output"); "-" is standard input or output.
struct NamedFile {
  const char* role;
  std::string path;
};
// Refuses, before anything is read or written, an output that is the same
// file as an input or as another output: by name, through a symbolic link
// or as a hard link of it. Only regular files count (a FIFO or a device
// keeps nothing that could be lost); an output not there yet is the same
// as another that would be made at the same place.
void refuseOutputsOverInputs(const std::vector<NamedFile>& inputs,
                             const std::vector<NamedFile>& outputs);

// Writes `bytes` to `path` through the file writer (host/file_writer.h):
// a regular file atomically, with the old file's mode and owner; a FIFO or
// device in place; "-" to standard output, unless that is a terminal.
void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool executable);

// Several files that belong together (a book): each written to a temporary
// file beside it first, and only when all of them are whole renamed into
// place, so that a refusal or a failed write leaves none of them behind.
struct OutputFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
void writeOutputs(const std::vector<OutputFile>& files);

}  // namespace tildeshow::cli
