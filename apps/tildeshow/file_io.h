#pragma once
// Reading and writing whole files for the subcommands. Every failure is a
// UsageError: one line naming the file and what went wrong.

#include <cstdint>
#include <string>
#include <vector>

namespace tildeshow::cli {

// `what` names the file in the error line.
std::vector<uint8_t> readFile(const std::string& path, const std::string& what);
std::vector<uint8_t> readStandardInput();

// Writes a temporary file beside `path` and renames it into place, so a
// failure leaves no half-written file and never destroys an existing one.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         bool executable);

}  // namespace tildeshow::cli
