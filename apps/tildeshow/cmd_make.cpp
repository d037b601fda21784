// Placeholder until make lands.
#include "commands.h"
namespace tildeshow::cli {
void addMakeCommand(CLI::App& app, int& exitStatus) {
  auto* make = app.add_subcommand("make", "Make a document image from a text");
  make->callback([&exitStatus] { exitStatus = 0; });
}
}  // namespace tildeshow::cli
