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

int showImage(std::vector<uint8_t> image, const std::string& name, const ViewSettings& settings,
              const BookReader& book) {
  ImageReadResult read = DocumentImage::read(std::move(image));
  if (!read.image) throw UsageError(name + ": " + read.error);
  return showDocument(*read.image, settings, book);
}

BookReader carriedBook(std::vector<NamedImage> parts) {
  if (parts.empty()) return {};
  return [parts = std::move(parts)](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    for (const NamedImage& part : parts)
      if (part.name == name) return part.bytes;
    return std::nullopt;
  };
}

}  // namespace tildeshow::cli
