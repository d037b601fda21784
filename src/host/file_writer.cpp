#include "host/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace tildeshow {
namespace {

// Whether a symbolic link may be followed, by the rule the kernel applies
// with fs.protected_symlinks set, whatever this system sets: in a folder
// that is sticky and writable by everyone (/tmp), only a link of the user's
// own or of the folder's owner. Another user's link there may point at any
// file the user can write, and replacing it would write that file.
bool mayFollow(const std::string& link, const struct stat& linkStatus) {
  const std::filesystem::path folder = std::filesystem::path(link).parent_path();
  struct stat there {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &there) != 0) return false;
  const bool shared = (there.st_mode & S_ISVTX) != 0 && (there.st_mode & S_IWOTH) != 0;
  return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == there.st_uid;
}

// The file a name stands for: its last component's symbolic links
// followed where the rule above allows (the folders on the way are the
// kernel's to follow). Empty with `failure` set when a link may not be
// followed or the links go round.
std::string followLinks(std::string path, std::string& failure) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (!mayFollow(path, info)) {
      failure = "another user's link in a shared folder";
      return {};
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
      failure = writeFailureText(errno);
      return {};
    }
    const std::string to(target, static_cast<std::size_t>(length));
    if (to.starts_with('/')) {
      path = to;
    } else {
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      path = folder.empty() ? to : (folder / to).string();
    }
  }
  failure = writeFailureText(ELOOP);
  return {};
}

// write(2) until every byte is stored or it fails; the bytes stored, and in
// `error` why it stopped short.
std::size_t writeAll(int fd, std::span<const uint8_t> data, int& error) {
  std::size_t stored = 0;
  while (stored < data.size()) {
    const ssize_t n = ::write(fd, data.data() + stored, data.size() - stored);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    stored += static_cast<std::size_t>(n);
  }
  return stored;
}

bool readAllAt(int fd, uint8_t* into, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, into, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n, size -= static_cast<std::size_t>(n), at += n;
  }
  return true;
}

mode_t newFileMode(mode_t requested) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return requested & ~mask;
}

// Why a regular file, or a new one, may not be written over as asked;
// empty when it may.
std::string refusalOf(const std::string& file, bool exists, const struct stat& old,
                      WriteTarget::Replace replace) {
  if (exists) {
    if ((old.st_mode & 0222) == 0) return "read-only file";
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return writeFailureText(errno);
    return {};
  }
  if (replace != WriteTarget::Replace::inPlace) return {};
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  struct stat there {};
  return folder.empty() || ::stat(folder.c_str(), &there) == 0 ? "no such file"
                                                               : writeFailureText(ENOENT);
}

}  // namespace

std::string writeFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "disk full";
    case EFBIG:
      return "file too large";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "read-only file system";
    case ENOENT:
    case ENOTDIR:
      return "no such folder";
    case EISDIR:
      return "it is a folder";
    case ENAMETOOLONG:
      return "name too long";
    case ELOOP:
      return "too many symbolic links";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
      return text;
    }
  }
}

std::unique_ptr<FileWriter> FileWriter::begin(const std::string& path, const WriteTarget& target,
                                              std::string& failure) {
  failure.clear();
  if (path.empty()) {
    failure = "no name";
    return nullptr;
  }
  if (path.ends_with('/')) {
    failure = writeFailureText(EISDIR);
    return nullptr;
  }
  const std::string file = followLinks(path, failure);
  if (file.empty()) return nullptr;

  struct stat old {};
  const bool exists = ::stat(file.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    failure = writeFailureText(errno);
    return nullptr;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    failure = writeFailureText(EISDIR);
    return nullptr;
  }
  if (exists && !S_ISREG(old.st_mode)) return beginSpecial(file, target, failure);
  failure = refusalOf(file, exists, old, target.replace);
  if (!failure.empty()) return nullptr;
  if (target.replace != WriteTarget::Replace::inPlace) {
    std::string why;
    if (auto writer = beginTemporary(file, exists ? &old : nullptr, target.newMode, why))
      return writer;
    if (!exists || target.replace == WriteTarget::Replace::byRename) {
      failure = why;
      return nullptr;
    }
  }
  return beginInPlace(file, old, failure);
}

std::unique_ptr<FileWriter> FileWriter::beginSpecial(const std::string& file,
                                                     const WriteTarget& target,
                                                     std::string& failure) {
  if (!target.special) {
    failure = "not a regular file";
    return nullptr;
  }
  // A FIFO waits here for its reader, as any writer of one does.
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = writeFailureText(errno);
    return nullptr;
  }
  // An image's bytes are no text for a terminal.
  if (::isatty(fd)) {
    ::close(fd);
    failure = "it is a terminal";
    return nullptr;
  }
  return std::unique_ptr<FileWriter>(new FileWriter(Kind::special, fd));
}

std::unique_ptr<FileWriter> FileWriter::beginTemporary(const std::string& file,
                                                       const struct stat* old, mode_t newMode,
                                                       std::string& failure) {
  // Beside the file, so the rename stays on its file system; hidden, so a
  // listing in the meantime does not show it; short, so that it fits
  // wherever the file's own name does.
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::string temporary =
      ((folder.empty() ? std::filesystem::path(".") : folder) / ".tildeshow-XXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    failure = writeFailureText(errno);
    return nullptr;
  }
  std::unique_ptr<FileWriter> writer(new FileWriter(Kind::temporary, fd));
  writer->temporary_ = temporary;
  writer->target_ = file;
  struct stat made {};
  // The owner first: giving a file away clears its set-user-ID bits.
  if (old != nullptr && ::fstat(fd, &made) == 0 &&
      (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
      ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    failure = "the owner cannot be kept";
    return nullptr;
  }
  if (::fchmod(fd, old != nullptr ? old->st_mode & 07777 : newFileMode(newMode)) != 0) {
    failure = writeFailureText(errno);
    return nullptr;
  }
  return writer;
}

// Read and write, as DOS opens it: the bytes written over are kept, so a
// write that fails can put them back.
std::unique_ptr<FileWriter> FileWriter::beginInPlace(const std::string& file,
                                                     const struct stat& old, std::string& failure) {
  const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = writeFailureText(errno);
    return nullptr;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != old.st_ino ||
      opened.st_dev != old.st_dev) {
    ::close(fd);
    failure = "not a regular file";
    return nullptr;
  }
  std::unique_ptr<FileWriter> writer(new FileWriter(Kind::inPlace, fd));
  writer->oldSize_ = opened.st_size;
  return writer;
}

std::unique_ptr<FileWriter> FileWriter::adopt(int fd) {
  return std::unique_ptr<FileWriter>(new FileWriter(Kind::special, fd));
}

FileWriter::~FileWriter() {
  if (!done_) abandon();
}

std::size_t FileWriter::write(std::span<const uint8_t> data) {
  if (!failure_.empty() || done_) return 0;
  if (kind_ == Kind::inPlace && position_ < oldSize_) {
    const std::size_t over = static_cast<std::size_t>(
        std::min<off_t>(static_cast<off_t>(data.size()), oldSize_ - position_));
    const std::size_t at = overwritten_.size();
    overwritten_.resize(at + over);
    if (!readAllAt(fd_, overwritten_.data() + at, over, position_)) {
      overwritten_.resize(at);
      failure_ = writeFailureText(errno != 0 ? errno : EIO);
      return 0;
    }
  }
  int error = 0;
  const std::size_t stored = writeAll(fd_, data, error);
  position_ += static_cast<off_t>(stored);
  if (stored < data.size()) failure_ = writeFailureText(error);
  return stored;
}

std::string FileWriter::commit() {
  if (done_) return failure_;
  done_ = true;
  auto fail = [this](int error) {
    if (failure_.empty()) failure_ = writeFailureText(error);
    abandon();
    return failure_;
  };
  if (!failure_.empty()) {
    abandon();
    return failure_;
  }
  switch (kind_) {
    case Kind::temporary: {
      if (::fsync(fd_) != 0) return fail(errno);
      const int closed = ::close(fd_);
      fd_ = -1;
      if (closed != 0) return fail(errno);
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
      return {};
    }
    case Kind::inPlace: {
      if (::ftruncate(fd_, position_) != 0 || ::fsync(fd_) != 0) return fail(errno);
      break;
    }
    case Kind::special:
      break;
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return fail(errno);
  return {};
}

void FileWriter::abandon() {
  done_ = true;
  if (kind_ == Kind::inPlace && fd_ >= 0) {
    // What was written over goes back, and the file its old length.
    std::size_t put = 0;
    while (put < overwritten_.size()) {
      const ssize_t n = ::pwrite(fd_, overwritten_.data() + put, overwritten_.size() - put,
                                 static_cast<off_t>(put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      put += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd_, oldSize_) != 0) {
      // Nothing more can be done: the file is as the disk let it be.
    }
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (kind_ == Kind::temporary) ::unlink(temporary_.c_str());
}

}  // namespace tildeshow
