#pragma once
// Showing a document in the terminal, for `tildeshow view`, `tildeshow FILE`,
// `tildeshow` alone and a self-displaying executable.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "host/command_consent.h"
#include "show_image.h"
#include "source_image.h"

namespace tildeshow::cli {

// What the command line says about showing a document. One of these is
// shared by the command line and its view subcommand, so an option takes
// effect wherever it is written.
struct ViewOptions {
  std::string commands = "ask";
  bool mouse = false;           // the mouse wheel scrolls
  bool keepScreen = false;      // the normal screen: the last page stays
  bool raw = false;             // into a pipe, the text as stored
  SourceImageOptions document;  // for a text, made into an image in memory
};

// --commands, --mouse, --keep-screen, --raw, and the options that make an
// image of a text.
void addViewOptions(CLI::App& command, ViewOptions& options);

// What the viewing options ask for, and the line that would write the text
// into a pager.
ViewSettings viewSettingsOf(const ViewOptions& options, std::string readAnyway);

// The keys while viewing, as a pager's summary lists them: for --help.
extern const char* const kViewingKeys;

// The document a file carries (an image, or a self-displaying executable's),
// or a text made into an image as make would; "-" reads standard input.
int viewFile(const std::string& path, const ViewOptions& options);

CommandPolicy commandPolicyOf(const std::string& name);

}  // namespace tildeshow::cli
