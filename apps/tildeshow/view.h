#pragma once
// Showing a document in the terminal, for `tildeshow view`, `tildeshow FILE`,
// `tildeshow` alone and a self-displaying executable.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/command_consent.h"

namespace tildeshow::cli {

// Checks a document image and shows it; a refused image is a UsageError
// naming it. Returns the exit status.
// `mouse`: the wheel scrolls.
int showImage(std::vector<uint8_t> image, const std::string& name, CommandPolicy commands,
              bool mouse = false);
// The document a file carries (an image, or a self-displaying executable's).
int viewFile(const std::string& path, CommandPolicy commands, bool mouse = false);

// The --mouse flag, for `view` and `tildeshow FILE`.
void addMouseFlag(CLI::App& app, bool& mouse);

CommandPolicy commandPolicyOf(const std::string& name);

}  // namespace tildeshow::cli
