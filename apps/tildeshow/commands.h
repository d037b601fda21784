#pragma once
// The subcommands of the tildeshow command line, each in its own file.

#include <CLI/CLI.hpp>

#include "usage_error.h"

namespace tildeshow::cli {

struct ViewOptions;

// Each registers its subcommand; the callback leaves its exit status here.
// view shares its options with the command line's own (view.h).
void addViewCommand(CLI::App& app, int& exitStatus, ViewOptions& shared);
void addMakeCommand(CLI::App& app, int& exitStatus);
void addInfoCommand(CLI::App& app, int& exitStatus);
void addTextCommand(CLI::App& app, int& exitStatus);
void addCheckCommand(CLI::App& app, int& exitStatus);
void addHtmlCommand(CLI::App& app, int& exitStatus);

}  // namespace tildeshow::cli
