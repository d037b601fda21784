#pragma once
// Showing a document image: on the terminal, or as its text where standard
// output is not one. Shared by tildeshow and the viewer a self-displaying
// executable carries.

#include <cstdint>
#include <string>
#include <vector>

#include "host/command_consent.h"

namespace tildeshow::cli {

// Checks a document image and shows it; a refused image is a UsageError
// naming it. Where standard output is not a terminal, writes the document's
// text instead, as `tildeshow text --utf8` does. Returns the exit status.
// `mouse`: the wheel scrolls.
int showImage(std::vector<uint8_t> image, const std::string& name, CommandPolicy commands,
              bool mouse = false);

}  // namespace tildeshow::cli
