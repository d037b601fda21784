// Placeholder until the terminal front end lands.
#include "commands.h"
namespace tildeshow::cli {
void addViewCommand(CLI::App& app, int& exitStatus) {
  auto* view = app.add_subcommand("view", "Show a document image");
  view->callback([&exitStatus] { exitStatus = 0; });
}
}  // namespace tildeshow::cli
