#include "show_image.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "front_end.h"
#include "image/document_image.h"
#include "platform/cp437_text.h"
#include "usage_error.h"

namespace tildeshow::cli {

namespace {
void onFileSizeLimit(int) {}
}  // namespace

void catchFileSizeLimit() {
  struct sigaction fileSizeLimit {};
  fileSizeLimit.sa_handler = onFileSizeLimit;
  sigemptyset(&fileSizeLimit.sa_mask);
  sigaction(SIGXFSZ, &fileSizeLimit, nullptr);
}

int showImage(std::vector<uint8_t> image, const std::string& name, CommandPolicy commands,
              bool mouse) {
  ImageReadResult read = DocumentImage::read(std::move(image));
  if (!read.image) throw UsageError(name + ": " + read.error);
  // Into a pipe or a file, as a pager does: the text, not a screen.
  if (!::isatty(STDOUT_FILENO)) {
    const std::string out = cp437ToUtf8(read.image->text());
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) throw UsageError("cannot write the text to standard output");
    return 0;
  }
  return showDocument(*read.image, commands, mouse);
}

}  // namespace tildeshow::cli
