#pragma once
// Files and printer devices by name for the emulated PC, on a POSIX system.
// Names are taken relative to the folder given, as DOS reads them: trailing
// spaces dropped, a backslash separating folders. LPT1, LPT2 and PRN (any
// case, optional trailing colon; PRN is LPT1) pipe to a print command, NUL
// discards. Anything else must be a regular file, new or one the user may
// write; a FIFO, a device, a terminal or a folder is refused. A file made by
// create appears (or replaces the old one) only when every byte was written;
// one reached by open is written over in place and ends where the text ends,
// its old bytes put back when the write fails.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "host/file_writer.h"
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
  std::string takeFailure() override;

 private:
  struct OpenFile;
  std::optional<int> begin(std::string_view name, WriteTarget::Replace replace);
  std::filesystem::path folder_;
  PrinterCommands printers_;
  std::map<int, std::unique_ptr<OpenFile>> open_;
  int nextHandle_ = 1;
  std::string failure_;
};

}  // namespace tildeshow
