// Placeholder until the files land.
#include "term/files.h"
namespace tildeshow {
// Keeps the folder and printer commands it is given but reaches no file: create and open return
// std::nullopt, write reports 0 bytes written, and close does nothing with its handle.
struct PosixFiles::OpenFile {};
PrinterCommands PrinterCommands::fromEnvironment() {
  return {};
}
PosixFiles::PosixFiles(std::filesystem::path folder, PrinterCommands printers)
    : folder_(std::move(folder)), printers_(std::move(printers)) {}
PosixFiles::~PosixFiles() = default;
std::optional<int> PosixFiles::create(std::string_view) {
  return std::nullopt;
}
std::optional<int> PosixFiles::open(std::string_view) {
  return std::nullopt;
}
std::size_t PosixFiles::write(int, std::span<const uint8_t>) {
  return 0;
}
void PosixFiles::close(int) {}
}  // namespace tildeshow
