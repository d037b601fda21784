// tildeshow view: shows a document image, a self-displaying executable's
// document or a text in the terminal.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "view.h"

namespace tildeshow::cli {

CommandPolicy commandPolicyOf(const std::string& name) {
  if (name == "allow") return CommandPolicy::allow;
  if (name == "deny") return CommandPolicy::deny;
  return CommandPolicy::ask;
}

void addViewOptions(CLI::App& command, ViewOptions& options) {
  command
      .add_option("--commands", options.commands,
                  "What a document's commands may do: ask before each, allow, or deny")
      ->type_name("WHAT")
      ->check(CLI::IsMember({"ask", "allow", "deny"}));
  command.add_flag("--mouse", options.mouse,
                   "Scroll with the mouse wheel (the terminal's text selection then needs Shift)");
  addSourceImageOptions(command, options.document);
}

int viewFile(const std::string& path, const ViewOptions& options) {
  ViewInput input = readViewInput(path);
  const CommandPolicy policy = commandPolicyOf(options.commands);
  if (input.document)
    return showImage(std::move(input.document->image), input.name, policy, options.mouse);
  const std::string title =
      path == "-" ? input.name : std::filesystem::path(path).filename().string();
  const SourceImage made =
      makeSourceImage(*input.text, input.name, title, options.document, "", true);
  if (made.refused()) {
    printDiagnostics(made.diagnostics);
    return 2;
  }
  const int status = showImage(made.bytes, input.name, policy, options.mouse);
  // After the viewer, so that it stands below its last screen: one line,
  // for a reader who only wanted to read the file.
  if (!made.summary.empty()) printDiagnostics({made.summary});
  return status;
}

void addViewCommand(CLI::App& app, int& exitStatus, ViewOptions& shared) {
  auto* view = app.add_subcommand(
      "view", "Show a document image, a self-displaying executable or a text in the terminal");
  view->footer(
      "A text is made into an image in memory as make makes it (-t and the source options as for "
      "make); one line on standard error after the viewer ends sums up its warnings. Where "
      "standard output is not a terminal, the document's text is written as by text --utf8.");
  auto file = std::make_shared<std::string>();
  view->add_option("FILE", *file,
                   "A document image, a self-displaying executable, or a text to show; - reads "
                   "standard input")
      ->type_name("")
      ->required();
  addViewOptions(*view, shared);
  view->callback([file, &shared, &exitStatus] { exitStatus = viewFile(*file, shared); });
}

}  // namespace tildeshow::cli
