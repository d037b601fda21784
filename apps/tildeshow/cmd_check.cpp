// Placeholder until check lands.
#include "commands.h"
namespace tildeshow::cli {
void addCheckCommand(CLI::App& app, int& exitStatus) {
  auto* sub = app.add_subcommand("check", "placeholder");
  sub->callback([&exitStatus] { exitStatus = 0; });
}
}  // namespace tildeshow::cli
