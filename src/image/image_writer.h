#pragma once
// Builds a document image byte for byte by the layout table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tildeshow {

struct ImageSource {
  std::vector<uint8_t> text;   // code page 437 lines, each ending in CR LF
  std::vector<uint8_t> title;  // at most 80 bytes
  // The publisher's words for the listing notice; empty: our own.
  std::optional<std::vector<uint8_t>> notice;
};

struct ImageBuild {
  std::vector<uint8_t> bytes;  // empty when refused
  std::string error;           // one line: what does not fit, by how much
};

ImageBuild buildImage(const ImageSource& source);
// The same image, made in the text's own storage, so that a large text is
// never held twice over.
ImageBuild buildImage(ImageSource&& source);

// The most text bytes that fit the program segment with a given line count.
uint32_t textRoom(uint32_t lineCount);

// Why a text of so many bytes and lines makes no image, by how many bytes it
// is too large (one line, the writer's own words); empty when it fits.
std::string sizeRefusal(uint64_t textBytes, uint32_t lineCount);

}  // namespace tildeshow
