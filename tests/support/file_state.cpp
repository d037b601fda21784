#include "support/file_state.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tildeshow::test {

std::string describeFile(const std::filesystem::path& path, const NamedContents& names) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode))
    return "link to " +
           describeFile(path.parent_path() / std::filesystem::read_symlink(path), names);
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "device";
  if (S_ISDIR(info.st_mode)) return "folder";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  std::string text = std::string("file ") + mode;
  if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
    text += " owner " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  for (const auto& [name, contents] : names)
    if (bytes == contents) return text + " " + name;
  return text + " " + bytes;
}

bool mountSmallDisk(const std::filesystem::path& dir) {
  static const bool ownNamespace =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ownNamespace && ::mount("none", dir.c_str(), "tmpfs", 0, "size=16k") == 0;
}

void unmountSmallDisk(const std::filesystem::path& dir) {
  ::umount2(dir.c_str(), MNT_DETACH);
}

void reportCasesNotRun(const std::vector<CaseNotRun>& cases) {
  for (const CaseNotRun& c : cases)
    std::printf("not run here: %s: %s\n", c.what.c_str(), c.why.c_str());
}

}  // namespace tildeshow::test
