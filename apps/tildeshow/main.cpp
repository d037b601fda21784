// tildeshow: makes and shows self-displaying documents.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"tildeshow: self-displaying documents for an 80x25 text screen", "tildeshow"};
  app.set_version_flag("--version", std::string("tildeshow ") + TILDESHOW_VERSION);
  app.require_subcommand(0, 1);
  int exitStatus = 0;
  tildeshow::cli::addViewCommand(app, exitStatus);
  tildeshow::cli::addMakeCommand(app, exitStatus);
  tildeshow::cli::addInfoCommand(app, exitStatus);
  tildeshow::cli::addTextCommand(app, exitStatus);
  tildeshow::cli::addCheckCommand(app, exitStatus);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  } catch (const tildeshow::cli::UsageError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  }
  return exitStatus;
}
