#pragma once
// Reading inputs for both programs, tildeshow and the viewer a
// self-displaying executable carries: opening a file without waiting,
// reads that say which file failed, and the running executable's own
// document. Every failure is a UsageError naming the file.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/book.h"

namespace tildeshow::cli {

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

std::string cannotRead(const std::string& what, int error);

// Opened without waiting for a FIFO's writer (one with none reads as empty),
// then read as any file; a directory is refused.
int openInput(const std::string& path, const std::string& what);
// One read(2) of at most `size` bytes; 0 at the end.
std::size_t readSome(int fd, uint8_t* into, std::size_t size, const std::string& what);
// Exactly `size` bytes at `at`.
void readAt(int fd, uint8_t* into, std::size_t size, off_t at, const std::string& what);
// The size of a regular file; UINT64_MAX for anything else.
uint64_t regularSize(int fd);

// The running executable without any document it carries.
uint64_t ownProgramBytes();
// The document appended to the running executable, if it carries one: an
// image, or a book's contents and its parts.
struct OwnDocument {
  std::vector<uint8_t> image;
  std::vector<NamedImage> parts;
};
std::optional<OwnDocument> ownAppendedDocument();

}  // namespace tildeshow::cli
