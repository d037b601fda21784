// tildeshow view: shows a document image in the terminal.

#include <memory>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "front_end.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "view.h"

namespace tildeshow::cli {

CommandPolicy commandPolicyOf(const std::string& name) {
  if (name == "allow") return CommandPolicy::allow;
  if (name == "deny") return CommandPolicy::deny;
  return CommandPolicy::ask;
}

int showImage(std::vector<uint8_t> image, const std::string& name, CommandPolicy commands,
              bool mouse) {
  ImageReadResult read = DocumentImage::read(std::move(image));
  if (!read.image) throw UsageError(name + ": " + read.error);
  return showDocument(*read.image, commands, mouse);
}

int viewFile(const std::string& path, CommandPolicy commands, bool mouse) {
  return showImage(readDocumentFile(path).image, path, commands, mouse);
}

void addMouseFlag(CLI::App& app, bool& mouse) {
  app.add_flag("--mouse", mouse,
               "Scroll with the mouse wheel (the terminal's text selection then needs Shift)");
}

void addViewCommand(CLI::App& app, int& exitStatus) {
  auto* view = app.add_subcommand("view", "Show a document image in the terminal");
  struct Options {
    std::string file;
    std::string commands = "ask";
    bool mouse = false;
  };
  auto options = std::make_shared<Options>();
  view->add_option("--commands", options->commands,
                   "What a document's commands may do: ask before each, allow, or deny")
      ->check(CLI::IsMember({"ask", "allow", "deny"}));
  view->add_option("FILE", options->file, "The document image (or self-displaying executable)")
      ->required();
  addMouseFlag(*view, options->mouse);
  view->callback([options, &exitStatus] {
    exitStatus = viewFile(options->file, commandPolicyOf(options->commands), options->mouse);
  });
}

}  // namespace tildeshow::cli
