// tildeshow: makes and shows self-displaying documents.
//   tildeshow               shows the built-in document, or standard input
//                           when that is not a terminal
//   tildeshow FILE          shows FILE, as `tildeshow view FILE`
//   tildeshow SUBCOMMAND    view, make, info, text, check, html
// An executable that carries a document of its own shows it and reads no
// arguments, as the document would on DOS.

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_document.h"
#include "commands.h"
#include "file_io.h"
#include "image/native_trailer.h"
#include "input_files.h"
#include "show_image.h"
#include "standard_streams.h"
#include "view.h"

namespace {

// Edits (insertions, deletions, changes, swaps of neighbours) from a to b.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The subcommand a word that names no file was most likely meant to be.
std::string subcommandMeant(const CLI::App& app, const std::string& word) {
  if (word.empty() || word == "-" || word.find('/') != std::string::npos) return {};
  std::error_code ec;
  if (std::filesystem::exists(word, ec)) return {};
  std::string best;
  std::size_t bestDistance = 3;  // at most two edits away
  for (const CLI::App* sub : app.get_subcommands({})) {
    const std::size_t distance = editDistance(word, sub->get_name());
    if (distance < bestDistance && distance < sub->get_name().size()) {
      best = sub->get_name();
      bestDistance = distance;
    }
  }
  return best;
}

// A usage error ends with where the usage is told.
int usageError(const CLI::App& app, const std::string& what) {
  std::string help = "tildeshow";
  for (const CLI::App* sub : app.get_subcommands()) help += " " + sub->get_name();
  tildeshow::cli::printError(what + " (see " + help + " --help)");
  return 2;
}

std::string versionText() {
  return std::string("tildeshow ") + TILDESHOW_VERSION +
         "\ndocument images: DOS executables (MZ) for an 80x25 text screen, at most " +
         std::to_string(tildeshow::kLargestImageBytes) +
         " bytes, with this version's 8086 viewer, and with a Windows console viewer behind "
         "the image (make --windows); self-displaying executables for x86-64 Linux: a static "
         "terminal viewer with an image and a trailer appended";
}

// The words that name subcommands: a file of such a name is shown only
// through `view`.
constexpr const char* kSubcommands[] = {"view", "make", "info", "text", "check", "html"};

// The viewing command's usual forms, `tildeshow [view] [--commands WHAT]
// [--mouse] [--keep-screen] [--raw] FILE` with FILE an existing file (the
// options on either side of view, each once), read without building the
// command line, which would take more instructions than the rest of a start
// to the first frame. Whatever else (another option, a value the command line refuses, a
// missing file, a word that may be a subcommand) is left to the command
// line, which then reads it with the same meaning or gives the error.
std::optional<std::string> plainViewFile(int argc, char** argv,
                                         tildeshow::cli::ViewOptions& options) {
  std::optional<std::string> file;
  bool commandsGiven = false, viewGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "view" && !viewGiven && !file) {
      viewGiven = true;
      continue;
    }
    bool* flag = arg == "--mouse"         ? &options.mouse
                 : arg == "--keep-screen" ? &options.keepScreen
                 : arg == "--raw"         ? &options.raw
                                          : nullptr;
    if (flag != nullptr) {
      if (*flag) return std::nullopt;  // given twice: the command line's to say
      *flag = true;
      continue;
    }
    std::optional<std::string_view> what;
    if (arg.starts_with("--commands="))
      what = arg.substr(std::string_view("--commands=").size());
    else if (arg == "--commands" && i + 1 < argc)
      what = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && !file)
      file = std::string(arg);
    else
      return std::nullopt;
    if (what) {
      if (commandsGiven || (*what != "ask" && *what != "allow" && *what != "deny"))
        return std::nullopt;
      commandsGiven = true;
      options.commands = std::string(*what);
    }
  }
  struct stat info {};
  if (!file || ::stat(file->c_str(), &info) != 0) return std::nullopt;
  for (const char* name : kSubcommands)
    if (*file == name) return std::nullopt;
  return file;
}

// Everything but the plain viewing command: a function of its own, so that
// its code lies apart from what a viewing start runs.
[[gnu::noinline]] int commandLine(int argc, char** argv) {
  namespace cli = tildeshow::cli;
  cli::standardStreams();
  CLI::App app{"tildeshow: self-displaying documents for an 80x25 text screen", "tildeshow"};
  app.set_version_flag("--version", versionText());
  app.require_subcommand(0, 1);
  int exitStatus = 0;
  cli::ViewOptions viewOptions;
  cli::addViewCommand(app, exitStatus, viewOptions);
  cli::addMakeCommand(app, exitStatus);
  cli::addInfoCommand(app, exitStatus);
  cli::addTextCommand(app, exitStatus);
  cli::addCheckCommand(app, exitStatus);
  cli::addHtmlCommand(app, exitStatus);
  std::string file;
  app.add_option("FILE", file,
                 "A document image, a self-displaying executable, or a text to show; - reads "
                 "standard input (default: standard input when it is not a terminal, else the "
                 "built-in document)")
      ->type_name("");
  cli::addViewOptions(app, viewOptions);
  app.footer(cli::kViewingKeys);
  // An option that takes a value is refused when given twice on one side of
  // `view`; given on both sides it is as much twice (else the later
  // --commands, say, would quietly be the policy).
  app.parse_complete_callback([&app] {
    const CLI::App* view = app.get_subcommand("view");
    for (const CLI::Option* option : view->get_options()) {
      const CLI::Option* before = app.get_option_no_throw(option->get_name());
      if (before != nullptr && option->get_items_expected_min() > 0 &&
          before->count() + option->count() > 1)
        throw cli::UsageError(option->get_name() + " is given before and after view; give it once");
    }
  });
  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) {
      if (const std::string meant = subcommandMeant(app, file); !meant.empty())
        return usageError(app,
                          "no file or command named " + file + "; did you mean " + meant + "?");
      if (file.empty() && !::isatty(STDIN_FILENO)) file = "-";
      if (file.empty()) {
        const auto builtin = tildeshow::builtinDocumentImage();
        return cli::showImage({builtin.begin(), builtin.end()}, "the built-in document",
                              cli::viewSettingsOf(viewOptions, "tildeshow | less"));
      }
      return cli::viewFile(file, viewOptions);
    }
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // "tildeshow veiw x": the word CLI11 took for a file was a command mistyped.
    if (const std::string meant = app.get_subcommands().empty() ? subcommandMeant(app, file) : "";
        !meant.empty())
      return usageError(app, "no file or command named " + file + "; did you mean " + meant + "?");
    return usageError(app, e.what());
  } catch (const cli::UsageError& e) {
    cli::printError(e.what());
    return 2;
  }
  return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  using tildeshow::CommandPolicy;
  tildeshow::cli::catchFileSizeLimit();
  namespace cli = tildeshow::cli;
  try {
    // The reader chose to run this file: its commands may run.
    if (auto own = cli::ownAppendedDocument())
      return cli::showImage(std::move(own->image), "the appended document",
                            {.commands = CommandPolicy::allow,
                             .readAnyway = std::string(program_invocation_name) + " | less"},
                            cli::carriedBook(std::move(own->parts)));
    cli::ViewOptions plain;
    if (const auto file = plainViewFile(argc, argv, plain)) return cli::viewFile(*file, plain);
  } catch (const cli::UsageError& e) {
    cli::printError(e.what());
    return 2;
  }
  return commandLine(argc, argv);
}
