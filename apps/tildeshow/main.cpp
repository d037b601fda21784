// tildeshow: makes and shows self-displaying documents.
//   tildeshow               shows the built-in document
//   tildeshow FILE          shows FILE, as `tildeshow view FILE`
//   tildeshow SUBCOMMAND    view, make, info, text, check
// An executable that carries a document of its own shows it and reads no
// arguments, as the document would on DOS.

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <exception>

#include "builtin_document.h"
#include "commands.h"
#include "file_io.h"
#include "view.h"

namespace {

// A file size limit (ulimit -f) raises SIGXFSZ, whose default ends the
// program at once: a half-written temporary file would stay and the terminal
// would be left raw. With a handler the write fails with EFBIG instead and
// the failure takes its ordinary path. A handler, unlike ignoring the
// signal, is not passed on to the programs a document runs.
void onFileSizeLimit(int) {}

}  // namespace

int main(int argc, char** argv) {
  using tildeshow::CommandPolicy;
  struct sigaction fileSizeLimit {};
  fileSizeLimit.sa_handler = onFileSizeLimit;
  sigemptyset(&fileSizeLimit.sa_mask);
  sigaction(SIGXFSZ, &fileSizeLimit, nullptr);
  namespace cli = tildeshow::cli;
  try {
    // The reader chose to run this file: its commands may run.
    if (const auto own = cli::ownAppendedImage())
      return cli::showImage(std::move(*own), "the appended document", CommandPolicy::allow);
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  }

  CLI::App app{"tildeshow: self-displaying documents for an 80x25 text screen", "tildeshow"};
  app.set_version_flag("--version", std::string("tildeshow ") + TILDESHOW_VERSION);
  app.require_subcommand(0, 1);
  int exitStatus = 0;
  cli::addViewCommand(app, exitStatus);
  cli::addMakeCommand(app, exitStatus);
  cli::addInfoCommand(app, exitStatus);
  cli::addTextCommand(app, exitStatus);
  cli::addCheckCommand(app, exitStatus);
  std::string file;
  std::string commands = "ask";
  bool mouse = false;
  cli::addMouseFlag(app, mouse);
  app.add_option("FILE", file, "A document image to show (default: the built-in document)");
  app.add_option("--commands", commands,
                 "What a document's commands may do: ask before each, allow, or deny")
      ->check(CLI::IsMember({"ask", "allow", "deny"}));
  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) {
      const CommandPolicy policy = cli::commandPolicyOf(commands);
      if (file.empty()) {
        const auto builtin = tildeshow::builtinDocumentImage();
        return cli::showImage({builtin.begin(), builtin.end()}, "the built-in document", policy,
                              mouse);
      }
      return cli::viewFile(file, policy, mouse);
    }
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  }
  return exitStatus;
}
