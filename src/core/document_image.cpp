// Placeholder until the image reader lands.
#include "core/document_image.h"
namespace tildeshow {
ImageReadResult DocumentImage::read(std::vector<uint8_t> fileBytes) {
  ImageReadResult r;
  r.image = DocumentImage(std::move(fileBytes));
  return r;
}
uint8_t DocumentImage::at(uint16_t address) const {
  const std::size_t offset = static_cast<std::size_t>(address) - layout::kFileToAddress;
  if (address < layout::kImageBase || offset >= file_.size()) {
    ++strayReads_;
    return 0x0D;
  }
  return file_[offset];
}
uint16_t DocumentImage::word(uint16_t address) const {
  return static_cast<uint16_t>(at(address) | (at(static_cast<uint16_t>(address + 1)) << 8));
}
std::span<const uint8_t> DocumentImage::bytes(uint16_t address, uint16_t size) const {
  return std::span<const uint8_t>(file_).subspan(address - layout::kFileToAddress, size);
}
uint16_t DocumentImage::lineStart(int16_t line) const {
  return word(static_cast<uint16_t>(lineTableAddress() + 2 * line));
}
uint32_t DocumentImage::imageEnd() const {
  return uint32_t{textBase()} + textLength() + 2u * static_cast<uint16_t>(entryCount());
}
}  // namespace tildeshow
