// Placeholder until info lands.
#include "commands.h"
namespace tildeshow::cli {
void addInfoCommand(CLI::App& app, int& exitStatus) {
  auto* info = app.add_subcommand("info", "Describe a document image");
  info->callback([&exitStatus] { exitStatus = 0; });
}
}  // namespace tildeshow::cli
