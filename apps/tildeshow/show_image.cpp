#include "show_image.h"

#include <csignal>

#include "image/document_image.h"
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

int showImage(std::vector<uint8_t> image, const std::string& name, const ViewSettings& settings) {
  ImageReadResult read = DocumentImage::read(std::move(image));
  if (!read.image) throw UsageError(name + ": " + read.error);
  return showDocument(*read.image, settings);
}

}  // namespace tildeshow::cli
