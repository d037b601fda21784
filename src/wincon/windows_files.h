#pragma once
// Files and printers by name for the emulated PC on Windows, with the rules
// of the POSIX host: trailing spaces dropped (platform/dos_names.h), NUL
// discards, LPT1, LPT2 and PRN reach the printer ports Windows gives those
// names; every other device name, and anything but a regular file, is
// refused, as is a read-only file. Names are code page 437, relative to the
// current folder. A file made by create appears (or replaces the old one,
// keeping its attributes) only when every byte was written; one reached by
// open is written over in place and ends where the text ends, its old bytes
// put back when the write fails.

#include <map>
#include <memory>
#include <string>

#include "platform/host.h"

namespace tildeshow {

class WindowsFiles final : public HostFiles {
 public:
  WindowsFiles();
  ~WindowsFiles() override;

  std::optional<int> create(std::string_view name) override;
  std::optional<int> open(std::string_view name) override;
  std::size_t write(int handle, std::span<const uint8_t> data) override;
  void close(int handle) override;
  std::string takeFailure() override;

 private:
  struct OpenFile;
  std::optional<int> begin(std::string_view typed, bool inPlace);
  std::map<int, std::unique_ptr<OpenFile>> open_;
  int nextHandle_ = 1;
  std::string failure_;
};

}  // namespace tildeshow
