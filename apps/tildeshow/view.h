#pragma once
// Showing a document in the terminal, for `tildeshow view`, `tildeshow FILE`,
// `tildeshow` alone and a self-displaying executable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/command_consent.h"

namespace tildeshow::cli {

// Checks the image (or the image a self-displaying executable carries) and
// shows it; a refused file is a UsageError naming it. Returns the exit status.
int viewImageBytes(std::span<const uint8_t> bytes, const std::string& name, CommandPolicy commands);
int viewFile(const std::string& path, CommandPolicy commands);

// The image appended to the running executable, if it carries one.
std::optional<std::vector<uint8_t>> ownAppendedImage();

CommandPolicy commandPolicyOf(const std::string& name);

}  // namespace tildeshow::cli
