// Placeholder until the image writer lands.
#include "core/image_writer.h"
namespace tildeshow {
ImageBuild buildImage(const ImageSource&) {
  return ImageBuild{{}, "not built yet"};
}
uint32_t textRoom(uint32_t) {
  return 0;
}
}  // namespace tildeshow
