// Placeholder until text lands.
#include "commands.h"
namespace tildeshow::cli {
void addTextCommand(CLI::App& app, int& exitStatus) {
  auto* sub = app.add_subcommand("text", "placeholder");
  sub->callback([&exitStatus] { exitStatus = 0; });
}
}  // namespace tildeshow::cli
