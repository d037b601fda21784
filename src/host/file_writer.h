#pragma once
// Writing a whole file under a name so that it is never left half written:
// the viewer's write command and every file `tildeshow make` writes go
// through here.
//
// A name that is a symbolic link stands for its target, where the kernel's
// rule for links in shared folders (fs.protected_symlinks) lets it be
// followed; another user's link in a sticky folder everyone writes (/tmp)
// is refused. A regular file (new or existing) is written to a temporary
// file beside it, of a short name of its own, and renamed over it only when
// every byte was stored; an existing one keeps its mode and owner.
// An existing file the user may not write, or one with no write permission
// for anyone (what DOS calls read-only; root would write it otherwise), is
// refused. A FIFO or a device is written in place where the caller allows
// it, and refused where not, without ever waiting for a reader.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tildeshow {

struct WriteTarget {
  enum class Replace : uint8_t {
    // A temporary file beside the old one, renamed over it; where that cannot
    // be done (the folder may not be written, the old owner cannot be kept)
    // the writer is refused.
    byRename,
    // As byRename, falling back to writing over the old file in place.
    byRenameElseInPlace,
    // Over the old file in place; it must exist. The file ends where the
    // writing ended.
    inPlace,
  } replace = Replace::byRename;
  // FIFOs and devices are written as they are; otherwise they are refused.
  bool special = false;
  // The mode of a new file, before the umask.
  mode_t newMode = 0666;
};

class FileWriter {
 public:
  // Opens the file for writing; null with `failure` set when refused.
  static std::unique_ptr<FileWriter> begin(const std::string& path, const WriteTarget& target,
                                           std::string& failure);
  // Writes to a descriptor already open (a duplicate of standard output), as
  // it is; closed at the end.
  static std::unique_ptr<FileWriter> adopt(int fd);
  // Abandons the write unless it was committed: an old file stays as it
  // was, a new one is not there.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Bytes stored; fewer than given once a write has failed.
  std::size_t write(std::span<const uint8_t> data);
  // Puts the file in place when every byte was stored; empty on success,
  // otherwise why not, with the old file kept whole.
  std::string commit();
  // Why the first write that failed did (empty while none has).
  const std::string& failure() const { return failure_; }

 private:
  enum class Kind : uint8_t { temporary, inPlace, special };
  FileWriter(Kind kind, int fd) : kind_(kind), fd_(fd) {}
  // begin's three ways to write: a FIFO or device as it is; a temporary
  // file beside the target (`old`: the target's status, null for a new
  // file); over the target in place.
  static std::unique_ptr<FileWriter> beginSpecial(const std::string& file,
                                                  const WriteTarget& target, std::string& failure);
  static std::unique_ptr<FileWriter> beginTemporary(const std::string& file, const struct stat* old,
                                                    mode_t newMode, std::string& failure);
  static std::unique_ptr<FileWriter> beginInPlace(const std::string& file, const struct stat& old,
                                                  std::string& failure);
  void abandon();

  Kind kind_;
  int fd_;
  std::string temporary_;  // the file written, renamed over target_ on commit
  std::string target_;
  // In place: the old file's size and the bytes written over, to put back.
  off_t oldSize_ = 0;
  off_t position_ = 0;
  std::vector<uint8_t> overwritten_;
  std::string failure_;
  bool done_ = false;
};

// A few words for an errno value as a failed write meets it ("disk full").
std::string writeFailureText(int error);

}  // namespace tildeshow
