#pragma once
// What a write left at a path, as one short line a table of cases can name,
// and a small file system of its own for a case of a full disk.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tildeshow::test {

// Contents a description names instead of showing: {"TEXT", the text}.
using NamedContents = std::vector<std::pair<std::string, std::string>>;

// "file 0640 old" (mode, then the bytes or their name; " owner U:G" after
// the mode where the owner is not this process's user and group), "link to
// ..." (what its target is), "fifo", "device", "folder" or "missing".
std::string describeFile(const std::filesystem::path& path, const NamedContents& names = {});

// Mounts a 16 KB tmpfs at `dir`, in a mount namespace of the test process
// (made at the first call); false where the tests may not mount one.
bool mountSmallDisk(const std::filesystem::path& dir);
void unmountSmallDisk(const std::filesystem::path& dir);

// A case of a table that cannot run here, and why.
struct CaseNotRun {
  std::string what;
  std::string why;
};
// Says which cases of a table did not run, after the others have. Not with
// gtest's "[  SKIPPED ]" mark: ctest takes output holding it for a skip of
// the whole test, failures of the cases that ran included.
void reportCasesNotRun(const std::vector<CaseNotRun>& cases);

}  // namespace tildeshow::test
