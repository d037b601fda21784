#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include "authoring/source_text.h"
#include "commands.h"
#include "host/file_writer.h"
#include "image/book.h"
#include "image/native_trailer.h"
#include "image/windows_program.h"
#include "input_files.h"
#include "native_viewer.h"
#include "show_image.h"

namespace tildeshow::cli {
namespace {

// What a read from a pipe takes at a time.
constexpr std::size_t kReadChunkBytes = 65536;

std::string tooLarge(const std::string& what, uint64_t limit, const char* kind) {
  return what + ": more than " + std::to_string(limit) + " bytes, the most " + kind + " can be";
}

// A whole input of at most `limit` bytes; a longer one is refused as soon as
// its size shows it, or one byte past the limit.
std::vector<uint8_t> readBounded(int fd, const std::string& what, uint64_t limit,
                                 const char* kind) {
  const uint64_t size = regularSize(fd);
  if (size != UINT64_MAX && size > limit) throw UsageError(tooLarge(what, limit, kind));
  std::vector<uint8_t> bytes;
  if (size != UINT64_MAX) bytes.reserve(static_cast<std::size_t>(size));
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kReadChunkBytes);
  for (;;) {
    const uint64_t room = limit + 1 - bytes.size();
    const std::size_t got =
        readSome(fd, buffer.get(), std::min<uint64_t>(kReadChunkBytes, room), what);
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), buffer.get(), buffer.get() + got);
    if (bytes.size() > limit) throw UsageError(tooLarge(what, limit, kind));
  }
}

// What a file carries by the one rule, and with `keepText` the whole of a
// file with neither signature while it is short enough to be a source text.
struct CarriedFile {
  CarriedImage carried;
  uint64_t total = 0;
  bool signature = false;  // an MZ at its start or a trailer at its end
  std::optional<std::vector<uint8_t>> text;
};

// How much of a file's end carries its document: the list of a book's
// images it ends with, else at most one image and its trailer.
std::size_t carriedEndBytes(std::span<const uint8_t> end) {
  if (const auto count = imageListCount(end)) {
    const std::size_t tail = kBookTrailerBytes + *count * kBookEntryBytes;
    if (end.size() >= tail)
      if (const auto list = imageListBytes(end.last(tail))) return static_cast<std::size_t>(*list);
  }
  return kLargestCarriedBytes;
}

// The same for a regular file, read from its end: the trailer, the entries.
std::size_t carriedEndBytes(int fd, uint64_t total, const std::string& name) {
  std::vector<uint8_t> tail(std::min<uint64_t>(total, kBookTrailerBytes));
  readAt(fd, tail.data(), tail.size(), static_cast<off_t>(total - tail.size()), name);
  const auto count = imageListCount(tail);
  if (!count) return kLargestCarriedBytes;
  tail.resize(std::min<uint64_t>(total, kBookTrailerBytes + *count * kBookEntryBytes));
  readAt(fd, tail.data(), tail.size(), static_cast<off_t>(total - tail.size()), name);
  return carriedEndBytes(tail);
}

// A file whose image a Windows program follows is its image and that
// program: far less than this, whatever the viewer's version.
constexpr uint64_t kLargestWindowsFileBytes = 64ULL << 20;

CarriedFile readCarried(int fd, const std::string& name, bool keepText) {
  // Only the first kWindowsStartBytes and the last kLargestCarriedBytes
  // decide; the program part of a self-displaying executable is counted,
  // not kept. The start also says which limit applies, and holds the whole
  // image of a file with a Windows program, whose end is not looked at.
  std::vector<uint8_t> start, end, whole;
  uint64_t limit = 0;
  const char* kind = nullptr;
  bool windows = false;
  const auto limitFor = [&] {
    windows = windowsProgramOf(start).has_value();
    if (windows) {
      limit = kLargestWindowsFileBytes;
      kind = "a document image with a Windows viewer";
    } else if (start.size() >= 2 && start[0] == 'M' && start[1] == 'Z') {
      limit = kLargestImageBytes;
      kind = "a document image";
    } else {
      // A self-displaying executable's program part is the viewer make
      // --native writes, or a whole tildeshow (as earlier versions wrote).
      limit = std::max<uint64_t>(ownProgramBytes(), nativeViewerProgram().size()) +
              kLargestImageListBytes;
      kind = "this program with the document images of a book";
    }
  };
  uint64_t total = regularSize(fd);
  if (total != UINT64_MAX && total <= std::min(kWindowsStartBytes, kLargestCarriedBytes)) {
    // A file no longer than an image is its start and its end: read once,
    // and made the image itself where it is one.
    start.resize(total);
    readAt(fd, start.data(), start.size(), 0, name);
    limitFor();
    if (total > limit) throw UsageError(tooLarge(name, limit, kind));
    const bool signature =
        (total >= 2 && start[0] == 'M' && start[1] == 'Z') || trailerImageBytes(start).has_value();
    if (signature) return {carriedImage(std::move(start)), total, true, std::nullopt};
    CarriedFile file{carriedImage(start, start, total), total, false, std::nullopt};
    if (keepText && total <= kLargestSourceBytes) file.text = std::move(start);
    return file;
  }
  if (total != UINT64_MAX) {
    start.resize(std::min<uint64_t>(total, kWindowsStartBytes));
    readAt(fd, start.data(), start.size(), 0, name);
    limitFor();
    if (total > limit) throw UsageError(tooLarge(name, limit, kind));
    if (!windows) {
      end.resize(std::min<uint64_t>(total, carriedEndBytes(fd, total, name)));
      readAt(fd, end.data(), end.size(), static_cast<off_t>(total - end.size()), name);
    }
  } else {
    total = 0;
    // Room for the most either keeps, taken once: grown by doubling, the
    // copies left behind would hold several times as much.
    end.reserve(2 * kLargestImageListBytes + kReadChunkBytes);
    if (keepText) whole.reserve(kLargestSourceBytes + kReadChunkBytes);
    // On the heap: a frame this large is touched page by page on every call.
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kReadChunkBytes);
    for (std::size_t got; (got = readSome(fd, buffer.get(), kReadChunkBytes, name)) > 0;) {
      total += got;
      if (kind == nullptr) {
        start.insert(start.end(), buffer.get(),
                     buffer.get() + std::min<uint64_t>(got, kWindowsStartBytes - start.size()));
        if (start.size() == kWindowsStartBytes) limitFor();
      }
      if (kind != nullptr && total > limit) throw UsageError(tooLarge(name, limit, kind));
      if (windows) continue;
      if (keepText && total <= kLargestSourceBytes)
        whole.insert(whole.end(), buffer.get(), buffer.get() + got);
      end.insert(end.end(), buffer.get(), buffer.get() + got);
      if (end.size() > 2 * kLargestImageListBytes)
        end.erase(end.begin(), end.end() - static_cast<std::ptrdiff_t>(kLargestImageListBytes));
    }
    if (kind == nullptr) limitFor();
    if (total > limit) throw UsageError(tooLarge(name, limit, kind));
    const std::size_t keep = carriedEndBytes(end);
    if (end.size() > keep) end.erase(end.begin(), end.end() - static_cast<std::ptrdiff_t>(keep));
  }

  CarriedFile file{carriedImage(start, end, total), total, false, std::nullopt};
  file.signature = (start.size() >= 2 && start[0] == 'M' && start[1] == 'Z') ||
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

// Which file a name reads or writes: an existing regular file by its
// device and inode; a name not there yet by the place it would be made,
// its links followed.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path madeAt;  // empty for an existing file
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path, int standardFd) {
  struct stat info {};
  const bool standard = path == "-";
  if (standard ? ::fstat(standardFd, &info) == 0 : ::stat(path.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) ? std::optional(FileIdentity{info.st_dev, info.st_ino, {}})
                                 : std::nullopt;
  if (standard) return std::nullopt;
  std::error_code ec;
  std::filesystem::path at = path;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(at, ec); ++hops) {
    const std::filesystem::path to = std::filesystem::read_symlink(at, ec);
    if (ec) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  const std::filesystem::path where = std::filesystem::weakly_canonical(at, ec);
  return FileIdentity{0, 0, ec ? std::filesystem::absolute(at, ec).lexically_normal() : where};
}

}  // namespace

DocumentFile readDocumentFile(const std::string& path) {
  const Descriptor in(openInput(path, path));
  CarriedFile file = readCarried(in.fd, path, false);
  if (!file.carried.error.empty()) throw UsageError(path + ": " + file.carried.error);
  return {std::move(file.carried.image), std::move(file.carried.parts), file.carried.appended,
          file.carried.windowsHeader, file.total};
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
    input.document = DocumentFile{std::move(file.carried.image), std::move(file.carried.parts),
                                  file.carried.appended, file.carried.windowsHeader, file.total};
    return input;
  }
  // A file the rule refuses stays refused if it has either signature; one
  // with neither is a text (an empty file too: an empty text).
  if (file.signature) throw UsageError(name + ": " + file.carried.error);
  if (!file.text) throw UsageError(tooLarge(name, kLargestSourceBytes, "a source text"));
  input.text = std::move(file.text);
  return input;
}

BookReader bookBeside(const std::string& path, std::vector<NamedImage> carried) {
  if (!carried.empty()) return carriedBook(std::move(carried));
  if (path == "-") return {};
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return [folder](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    const std::string file = (folder / std::string(name)).string();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    try {
      DocumentFile read = readDocumentFile(file);
      if (read.appended || !read.parts.empty()) return std::nullopt;  // no part is one
      return std::move(read.image);
    } catch (const UsageError&) {
      return std::nullopt;
    }
  };
}

std::vector<uint8_t> readSourceText(const std::string& path) {
  constexpr const char* kKind = "a source text";
  if (path == "-") return readBounded(STDIN_FILENO, "standard input", kLargestSourceBytes, kKind);
  const Descriptor in(openInput(path, path));
  return readBounded(in.fd, path, kLargestSourceBytes, kKind);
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

void writeOutputs(const std::vector<OutputFile>& files) {
  std::vector<std::unique_ptr<FileWriter>> writers;
  WriteTarget target;
  target.replace = WriteTarget::Replace::byRename;
  for (const OutputFile& file : files) {
    std::string failure;
    auto writer = FileWriter::begin(file.path, target, failure);
    if (!writer) throw UsageError("cannot write " + file.path + ": " + failure);
    if (writer->write(file.bytes) != file.bytes.size())
      throw UsageError("cannot write " + file.path + ": " + writer->failure());
    writers.push_back(std::move(writer));
  }
  // A rename that fails after others took their places takes back those
  // that were new.
  std::vector<bool> existed;
  for (const OutputFile& file : files) {
    struct stat info {};
    existed.push_back(::lstat(file.path.c_str(), &info) == 0);
  }
  for (std::size_t k = 0; k < writers.size(); ++k) {
    const std::string failure = writers[k]->commit();
    if (failure.empty()) continue;
    for (std::size_t done = 0; done < k; ++done)
      if (!existed[done]) ::unlink(files[done].path.c_str());
    throw UsageError("cannot write " + files[k].path + ": " + failure);
  }
}

void refuseOutputsOverInputs(const std::vector<NamedFile>& inputs,
                             const std::vector<NamedFile>& outputs) {
  // Each file met so far, as a message names it, and which it is.
  std::vector<std::pair<std::string, FileIdentity>> known;
  const auto named = [](const NamedFile& file, const char* standard) {
    return std::string(file.role) + " " + (file.path == "-" ? standard : file.path);
  };
  for (const NamedFile& input : inputs)
    if (auto identity = identityOf(input.path, STDIN_FILENO); identity && identity->madeAt.empty())
      known.emplace_back(named(input, "(standard input)"), *identity);
  for (const NamedFile& output : outputs) {
    const auto identity = identityOf(output.path, STDOUT_FILENO);
    if (!identity) continue;
    const std::string name = named(output, "(standard output)");
    for (const auto& [earlier, other] : known)
      if (other == *identity)
        throw UsageError(name + " would replace " + earlier + "; name another with -o");
    known.emplace_back(name, *identity);
  }
}

}  // namespace tildeshow::cli
