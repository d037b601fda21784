// The program of a self-displaying executable (make --native): it shows the
// document appended to it, as the document would on DOS, and reads no
// arguments. It is the terminal viewer alone, with none of the authors'
// side, linked statically so that the file runs on any x86-64 Linux.

#include <csignal>
#include <cstdio>

#include "input_files.h"
#include "show_image.h"
#include "usage_error.h"

namespace {

// As in tildeshow: a file size limit makes a write fail with EFBIG instead
// of ending the program with the terminal raw.
void onFileSizeLimit(int) {}

}  // namespace

int main() {
  struct sigaction fileSizeLimit {};
  fileSizeLimit.sa_handler = onFileSizeLimit;
  sigemptyset(&fileSizeLimit.sa_mask);
  sigaction(SIGXFSZ, &fileSizeLimit, nullptr);
  namespace cli = tildeshow::cli;
  try {
    auto own = cli::ownAppendedImage();
    if (!own) throw cli::UsageError("this viewer carries no document image");
    // The reader chose to run this file: its commands may run.
    return cli::showImage(std::move(*own), "the appended document",
                          tildeshow::CommandPolicy::allow);
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "tildeshow: %s\n", e.what());
    return 2;
  }
}
