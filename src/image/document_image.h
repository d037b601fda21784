#pragma once
// A document image as the viewer reads it: the file's bytes, checked for
// what the viewer relies on, addressed as offsets in the program segment.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/image_layout.h"

namespace tildeshow {

struct ImageReadResult;

class DocumentImage {
 public:
  // Checks the MZ signature and header size, that every region up to the end
  // of the LineTable is in the file, and the image invariants.
  static ImageReadResult read(std::vector<uint8_t> fileBytes);

  // The byte at a program-segment address. Outside the image it gives CR and
  // counts a stray read, so tests can assert that none happened.
  uint8_t at(uint16_t address) const;
  uint16_t word(uint16_t address) const;  // little-endian
  std::span<const uint8_t> bytes(uint16_t address, uint16_t size) const;

  uint16_t textBase() const { return layout::kTextBase; }
  uint16_t textLength() const { return word(layout::kTextLength); }
  int16_t entryCount() const { return static_cast<int16_t>(word(layout::kEntryCount)); }
  uint16_t lineTableAddress() const { return word(layout::kLineTableAddress); }
  // LineTable entry i: the address of line i's first byte (or, for the last
  // entry, the end of the text).
  uint16_t lineStart(int16_t line) const;
  std::span<const uint8_t> text() const { return bytes(textBase(), textLength()); }
  // End of the image: textBase + textLength + 2 x entryCount.
  uint32_t imageEnd() const;

  const std::vector<uint8_t>& fileBytes() const { return file_; }
  // Things DOS runs anyway (header sizes, trailing bytes), which the viewer
  // shows as it is and info reports: made only when asked.
  std::vector<std::string> notes() const;
  uint64_t strayReads() const { return strayReads_; }

 private:
  explicit DocumentImage(std::vector<uint8_t> file) : file_(std::move(file)) {}
  std::vector<uint8_t> file_;
  mutable uint64_t strayReads_ = 0;
};

struct ImageReadResult {
  std::optional<DocumentImage> image;  // empty when refused
  std::string error;                   // one line naming the check and the field's address
};

}  // namespace tildeshow
