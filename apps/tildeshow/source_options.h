#pragma once
// The options of every command that reads a source text (make, check, and
// those that show or publish one): how the text is read, as one set, so
// that each command offers the same names with the same meaning.

#include <CLI/CLI.hpp>
#include <string>

#include "authoring/prepare.h"

namespace tildeshow::cli {

struct SourceFlags {
  std::string encoding = "auto";
  int tabs = 8;
  std::string from = "auto";
  bool plain = false;
  int wrap = 0;  // 0: not given
  bool strict = false;
  std::string theme;    // a theme file's name; empty: the default colours
  bool book = false;    // a book even when the text fits one image
  bool noBook = false;  // a text too large for one image is refused
};

// Adds --encoding, --tabs, --from, --plain, --wrap[=N], --strict, --theme,
// --book and --no-book.
void addSourceOptions(CLI::App& command, SourceFlags& flags);

// The options for prepareSource; reads the theme file (a UsageError when
// it cannot be read).
AuthoringOptions authoringOptionsOf(const SourceFlags& flags);

// Prints every diagnostic, one per line, to `out`.
void printDiagnostics(const PreparedSource& prepared, std::FILE* out);

}  // namespace tildeshow::cli
