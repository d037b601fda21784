#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/book.h"
#include "image/native_trailer.h"
#include "usage_error.h"

namespace tildeshow::cli {
namespace {

constexpr const char* kOwnExecutable = "/proc/self/exe";

// The running executable's size, and how many bytes at its end its
// trailer marks as the document it carries: one image, or a book's list.
struct OwnFile {
  uint64_t size = 0;
  std::optional<uint64_t> carriedBytes;
  bool list = false;
};

OwnFile ownFile(int fd) {
  constexpr const char* kWhat = "the running tildeshow";
  OwnFile own;
  own.size = regularSize(fd);
  static_assert(kNativeTrailerBytes == kBookTrailerBytes);
  if (own.size == UINT64_MAX || own.size < kNativeTrailerBytes) return {};
  std::vector<uint8_t> trailer(kNativeTrailerBytes);
  readAt(fd, trailer.data(), trailer.size(), static_cast<off_t>(own.size - trailer.size()), kWhat);
  if (const auto count = imageListCount(trailer)) {
    std::vector<uint8_t> tail(
        std::min<uint64_t>(own.size, kBookTrailerBytes + *count * kBookEntryBytes));
    readAt(fd, tail.data(), tail.size(), static_cast<off_t>(own.size - tail.size()), kWhat);
    own.carriedBytes = imageListBytes(tail);
    own.list = true;
    if (!own.carriedBytes || *own.carriedBytes > own.size)
      throw UsageError(
          "the running executable's trailer marks a list of images longer than "
          "the file, or an image larger than the " +
          std::to_string(kLargestImageBytes) + " a document image can be");
    return own;
  }
  const auto imageBytes = trailerImageBytes(trailer);
  if (imageBytes &&
      (*imageBytes > kLargestImageBytes || *imageBytes > own.size - kNativeTrailerBytes))
    throw UsageError("the running executable's trailer marks an image of " +
                     std::to_string(*imageBytes) + " bytes, more than the " +
                     std::to_string(kLargestImageBytes) + " a document image can be");
  if (imageBytes) own.carriedBytes = *imageBytes + kNativeTrailerBytes;
  return own;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd >= 0) ::close(fd);
}

std::string cannotRead(const std::string& what, int error) {
  return "cannot read " + what + ": " + std::strerror(error);
}

int openInput(const std::string& path, const std::string& what) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw UsageError(cannotRead(what, errno));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw UsageError("cannot read " + what + ": it is a directory");
  }
  return fd;
}

std::size_t readSome(int fd, uint8_t* into, std::size_t size, const std::string& what) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw UsageError(cannotRead(what, errno));
  }
}

void readAt(int fd, uint8_t* into, std::size_t size, off_t at, const std::string& what) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, into, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw UsageError(cannotRead(what, errno));
    if (got == 0) throw UsageError("cannot read " + what + ": it ended while being read");
    into += got, size -= static_cast<std::size_t>(got), at += got;
  }
}

uint64_t regularSize(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size)
                                                          : UINT64_MAX;
}

uint64_t ownProgramBytes() {
  const Descriptor self(openInput(kOwnExecutable, "the running tildeshow"));
  const OwnFile own = ownFile(self.fd);
  return own.size - own.carriedBytes.value_or(0);
}

std::optional<OwnDocument> ownAppendedDocument() {
  // Only the trailer is read first, so a plain tildeshow does not read itself.
  const int fd = ::open(kOwnExecutable, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const Descriptor self(fd);
  const OwnFile own = ownFile(self.fd);
  if (!own.carriedBytes) return std::nullopt;
  std::vector<uint8_t> carried(static_cast<std::size_t>(*own.carriedBytes));
  readAt(self.fd, carried.data(), carried.size(), static_cast<off_t>(own.size - carried.size()),
         "the running tildeshow");
  OwnDocument document;
  if (!own.list) {
    carried.resize(carried.size() - kNativeTrailerBytes);
    document.image = std::move(carried);
    return document;
  }
  std::optional<std::vector<NamedImage>> images = imagesOfList(carried);
  if (!images) throw UsageError("the running executable's list of images does not read");
  document.image = std::move(images->front().bytes);
  document.parts.assign(std::make_move_iterator(images->begin() + 1),
                        std::make_move_iterator(images->end()));
  return document;
}

}  // namespace tildeshow::cli
