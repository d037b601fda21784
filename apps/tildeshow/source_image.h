#pragma once
// A document image made from an author's source text, in memory: what make
// writes and what view shows of a text. The options that shape the document
// (as opposed to where make writes it) are defined here once, for every
// command that makes one.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace tildeshow::cli {

struct SourceImageOptions {
  std::string title;  // empty: the default title the caller gives
  bool titleGiven = false;
  std::string encoding = "auto";
  int tabs = 8;
};

// -t/--title, --encoding and --tabs, bound to `options`. Registered on the
// command line and on a subcommand alike, they may be written before or
// after the subcommand's name.
void addSourceImageOptions(CLI::App& command, SourceImageOptions& options);

struct SourceImage {
  std::vector<uint8_t> bytes;
  // The markup checks' warnings, each a line "NAME:LINE:COLUMN: warning: ...".
  std::vector<std::string> warnings;
};

// Converts the source, checks its markup and writes the image. `name` names
// the input in messages, `defaultTitle` is the title without -t, `notice` is
// a file of the publisher's words (empty: our own). A text that cannot be
// converted or does not fit is a UsageError naming the input.
SourceImage makeSourceImage(const std::vector<uint8_t>& source, const std::string& name,
                            const std::string& defaultTitle, const SourceImageOptions& options,
                            const std::string& notice = "");

// Prints the warnings on standard error.
void printWarnings(const std::vector<std::string>& warnings);

}  // namespace tildeshow::cli
