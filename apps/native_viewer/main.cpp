// The program of a self-displaying executable (make --native): it shows the
// document appended to it, as the document would on DOS, and reads no
// arguments. It is the terminal viewer alone, with none of the authors'
// side, linked statically so that the file runs on any x86-64 Linux.

#include <cerrno>
#include <string>

#include "input_files.h"
#include "show_image.h"
#include "usage_error.h"

int main() {
  namespace cli = tildeshow::cli;
  cli::catchFileSizeLimit();
  try {
    auto own = cli::ownAppendedDocument();
    if (!own) throw cli::UsageError("this viewer carries no document image");
    // The reader chose to run this file: its commands may run. A book's
    // parts are carried with its contents.
    return cli::showImage(std::move(own->image), "the appended document",
                          {.commands = tildeshow::CommandPolicy::allow,
                           .readAnyway = std::string(program_invocation_name) + " | less"},
                          cli::carriedBook(std::move(own->parts)));
  } catch (const cli::UsageError& e) {
    cli::printError(e.what());
    return 2;
  }
}
