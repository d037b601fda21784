#pragma once
// Files and printer devices by name for the emulated PC, on a POSIX system.
// Names are taken as typed, relative to the folder given. LPT1, LPT2 and PRN
// (any case, optional trailing colon; PRN is LPT1) pipe to a print command,
// NUL discards. Replacing an existing regular file goes through a temporary
// file in the same folder, renamed over the name only when every byte was
// written, so a failed write never destroys the old file.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace tildeshow {

struct PrinterCommands {
  // Each a command line run without a shell; empty: "lp".
  std::string lpt1;
  std::string lpt2;
  // From TILDESHOW_LPT1 and TILDESHOW_LPT2.
  static PrinterCommands fromEnvironment();
};

class PosixFiles final : public HostFiles {
 public:
  explicit PosixFiles(std::filesystem::path folder = ".", PrinterCommands printers = {});
  ~PosixFiles() override;

  std::optional<int> create(std::string_view name) override;
  std::optional<int> open(std::string_view name) override;
  std::size_t write(int handle, std::span<const uint8_t> data) override;
  void close(int handle) override;

 private:
  struct OpenFile;
  std::filesystem::path folder_;
  PrinterCommands printers_;
  std::map<int, std::unique_ptr<OpenFile>> open_;
  int nextHandle_ = 1;
};

}  // namespace tildeshow
