#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "authoring/source_text.h"
#include "commands.h"
#include "host/file_writer.h"
#include "image/native_trailer.h"

namespace tildeshow::cli {
namespace {

constexpr const char* kOwnExecutable = "/proc/self/exe";

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

std::string cannotRead(const std::string& what, int error) {
  return "cannot read " + what + ": " + std::strerror(error);
}

std::string tooLarge(const std::string& what, uint64_t limit, const char* kind) {
  return what + ": more than " + std::to_string(limit) + " bytes, the most " + kind + " can be";
}

// Opened without waiting for a FIFO's writer (one with none reads as empty),
// then read as any file.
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

// One read(2) of at most `size` bytes; 0 at the end.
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

// A whole input of at most `limit` bytes; a longer one is refused as soon as
// its size shows it, or one byte past the limit.
std::vector<uint8_t> readBounded(int fd, const std::string& what, uint64_t limit,
                                 const char* kind) {
  const uint64_t size = regularSize(fd);
  if (size != UINT64_MAX && size > limit) throw UsageError(tooLarge(what, limit, kind));
  std::vector<uint8_t> bytes;
  if (size != UINT64_MAX) bytes.reserve(static_cast<std::size_t>(size));
  uint8_t buffer[65536];
  for (;;) {
    const uint64_t room = limit + 1 - bytes.size();
    const std::size_t got = readSome(fd, buffer, std::min<uint64_t>(sizeof buffer, room), what);
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > limit) throw UsageError(tooLarge(what, limit, kind));
  }
}

// The running executable's size and the image length its trailer gives.
struct OwnFile {
  uint64_t size = 0;
  std::optional<uint32_t> imageBytes;
};

OwnFile ownFile(int fd) {
  OwnFile own;
  own.size = regularSize(fd);
  if (own.size == UINT64_MAX || own.size < kNativeTrailerBytes) return {};
  std::vector<uint8_t> trailer(kNativeTrailerBytes);
  readAt(fd, trailer.data(), trailer.size(), static_cast<off_t>(own.size - trailer.size()),
         "the running tildeshow");
  own.imageBytes = trailerImageBytes(trailer);
  if (own.imageBytes &&
      (*own.imageBytes > kLargestImageBytes || *own.imageBytes > own.size - kNativeTrailerBytes))
    throw UsageError("the running executable's trailer marks an image of " +
                     std::to_string(*own.imageBytes) + " bytes, more than the " +
                     std::to_string(kLargestImageBytes) + " a document image can be");
  return own;
}

uint64_t ownProgramBytes() {
  const Descriptor self(openInput(kOwnExecutable, "the running tildeshow"));
  const OwnFile own = ownFile(self.fd);
  return own.size - (own.imageBytes ? *own.imageBytes + kNativeTrailerBytes : 0);
}

// What a file carries by the one rule, and with `keepText` the whole of a
// file with neither signature while it is short enough to be a source text.
struct CarriedFile {
  CarriedImage carried;
  uint64_t total = 0;
  bool signature = false;  // an MZ at its start or a trailer at its end
  std::optional<std::vector<uint8_t>> text;
};

CarriedFile readCarried(int fd, const std::string& name, bool keepText) {
  // Only the first two bytes and the last kLargestCarriedBytes decide; the
  // program part of a self-displaying executable is counted, not kept. The
  // first two bytes also say which limit applies.
  std::vector<uint8_t> start, end, whole;
  uint64_t limit = 0;
  const char* kind = nullptr;
  const auto limitFor = [&] {
    if (start.size() == 2 && start[0] == 'M' && start[1] == 'Z') {
      limit = kLargestImageBytes;
      kind = "a document image";
    } else {
      limit = ownProgramBytes() + kLargestCarriedBytes;
      kind = "this program with one document image";
    }
  };
  uint64_t total = regularSize(fd);
  if (total != UINT64_MAX) {
    start.resize(std::min<uint64_t>(total, 2));
    readAt(fd, start.data(), start.size(), 0, name);
    limitFor();
    if (total > limit) throw UsageError(tooLarge(name, limit, kind));
    end.resize(std::min<uint64_t>(total, kLargestCarriedBytes));
    readAt(fd, end.data(), end.size(), static_cast<off_t>(total - end.size()), name);
  } else {
    total = 0;
    uint8_t buffer[65536];
    for (std::size_t got; (got = readSome(fd, buffer, sizeof buffer, name)) > 0;) {
      if (start.size() < 2) {
        for (std::size_t i = 0; i < got && start.size() < 2; ++i) start.push_back(buffer[i]);
        if (start.size() == 2) limitFor();
      }
      total += got;
      if (kind != nullptr && total > limit) throw UsageError(tooLarge(name, limit, kind));
      if (keepText && total <= kLargestSourceBytes) whole.insert(whole.end(), buffer, buffer + got);
      end.insert(end.end(), buffer, buffer + got);
      if (end.size() > 2 * kLargestCarriedBytes)
        end.erase(end.begin(), end.end() - static_cast<std::ptrdiff_t>(kLargestCarriedBytes));
    }
    if (end.size() > kLargestCarriedBytes)
      end.erase(end.begin(), end.end() - static_cast<std::ptrdiff_t>(kLargestCarriedBytes));
  }

  CarriedFile file{carriedImage(start, end, total), total, false, std::nullopt};
  file.signature = (start.size() == 2 && start[0] == 'M' && start[1] == 'Z') ||
                   trailerImageBytes(end).has_value();
  if (keepText && !file.signature && total <= kLargestSourceBytes) {
    if (end.size() == total) {
      file.text = std::move(end);
    } else if (whole.size() == total) {
      file.text = std::move(whole);
    } else {
      file.text.emplace(static_cast<std::size_t>(total));
      readAt(fd, file.text->data(), file.text->size(), 0, name);
    }
  }
  return file;
}

}  // namespace

DocumentFile readDocumentFile(const std::string& path) {
  const Descriptor in(openInput(path, path));
  CarriedFile file = readCarried(in.fd, path, false);
  if (!file.carried.error.empty()) throw UsageError(path + ": " + file.carried.error);
  return {std::move(file.carried.image), file.carried.appended, file.total};
}

ViewInput readViewInput(const std::string& path) {
  const bool fromStdin = path == "-";
  const std::string name = fromStdin ? "standard input" : path;
  std::optional<Descriptor> opened;
  if (!fromStdin) opened.emplace(openInput(path, path));
  CarriedFile file = readCarried(fromStdin ? STDIN_FILENO : opened->fd, name, true);
  ViewInput input;
  input.name = name;
  if (file.carried.error.empty()) {
    input.document = DocumentFile{std::move(file.carried.image), file.carried.appended, file.total};
    return input;
  }
  // A file the rule refuses stays refused if it has either signature; one
  // with neither is a text (an empty file too: an empty text).
  if (file.signature) throw UsageError(name + ": " + file.carried.error);
  if (!file.text)
    throw UsageError(tooLarge(name, kLargestSourceBytes, "a source text that fits a document"));
  input.text = std::move(file.text);
  return input;
}

std::vector<uint8_t> readSourceText(const std::string& path) {
  constexpr const char* kKind = "a source text that fits a document";
  if (path == "-") return readBounded(STDIN_FILENO, "standard input", kLargestSourceBytes, kKind);
  const Descriptor in(openInput(path, path));
  return readBounded(in.fd, path, kLargestSourceBytes, kKind);
}

std::vector<uint8_t> ownProgram() {
  const Descriptor self(openInput(kOwnExecutable, "the running tildeshow"));
  const OwnFile own = ownFile(self.fd);
  const uint64_t program = own.size - (own.imageBytes ? *own.imageBytes + kNativeTrailerBytes : 0);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(program));
  readAt(self.fd, bytes.data(), bytes.size(), 0, "the running tildeshow");
  return bytes;
}

std::optional<std::vector<uint8_t>> ownAppendedImage() {
  // Only the trailer is read first, so a plain tildeshow does not read itself.
  const int fd = ::open(kOwnExecutable, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const Descriptor self(fd);
  const OwnFile own = ownFile(self.fd);
  if (!own.imageBytes) return std::nullopt;
  std::vector<uint8_t> image(*own.imageBytes);
  readAt(self.fd, image.data(), image.size(),
         static_cast<off_t>(own.size - kNativeTrailerBytes - image.size()),
         "the running tildeshow");
  return image;
}

void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
  const bool standardOutput = path == "-";
  const std::string name = standardOutput ? "standard output" : path;
  std::unique_ptr<FileWriter> writer;
  if (standardOutput) {
    // Its own descriptor, so that closing it reports a failed write.
    if (::isatty(STDOUT_FILENO))
      throw UsageError("standard output is a terminal; redirect it or name a file with -o");
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw UsageError("cannot write standard output: " + writeFailureText(errno));
    writer = FileWriter::adopt(fd);
  } else {
    WriteTarget target;
    target.replace = WriteTarget::Replace::byRenameElseInPlace;
    target.special = true;
    target.newMode = executable ? 0777 : 0666;
    std::string failure;
    writer = FileWriter::begin(path, target, failure);
    if (!writer) throw UsageError("cannot write " + path + ": " + failure);
  }
  writer->write(bytes);
  const std::string failure = writer->commit();
  if (!failure.empty()) throw UsageError("cannot write " + name + ": " + failure);
}

}  // namespace tildeshow::cli
