#pragma once
// A self-displaying executable for x86-64 Linux: a program (the static
// viewer make --native writes, or a whole tildeshow) with a document image
// appended and a trailer that marks it:
//   [executable][image][image length, 4 bytes little-endian][kNativeMagic, 16 bytes]
// or, for a book, with the list of its images (image/book.h):
//   [executable][contents][part 1]...[part n][entries][count][kBookMagic]

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/book.h"
#include "image/image_layout.h"

namespace tildeshow {

inline constexpr std::array<uint8_t, 16> kNativeMagic = {'T', 'I', 'L', 'D', 'E', 'S', 'H', 'O',
                                                         'W', '-', 'I', 'M', 'A', 'G', 'E', 0};
inline constexpr std::size_t kNativeTrailerBytes = 4 + kNativeMagic.size();

// The image length the trailer a file ends with gives, if it ends with one.
std::optional<uint32_t> trailerImageBytes(std::span<const uint8_t> end);
// The image a file carries after its executable, if it carries one.
std::optional<std::span<const uint8_t>> appendedImage(std::span<const uint8_t> file);
// The trailer to write after an image of the given size.
std::vector<uint8_t> nativeTrailer(uint32_t imageBytes);

// The largest document image file: its header, then the program segment
// from the image's first byte on.
inline constexpr std::size_t kLargestImageBytes =
    std::size_t{layout::kHeaderBytes} + layout::kSegmentBytes - layout::kImageBase;
// The most of a file's end that holds a carried image and its trailer.
inline constexpr std::size_t kLargestCarriedBytes = kLargestImageBytes + kNativeTrailerBytes;
// The most a list of a book's images takes, its entries and trailer too.
inline constexpr std::size_t kLargestImageListBytes =
    kMostBookImages * (kLargestImageBytes + kBookEntryBytes) + kBookTrailerBytes;

// Which document a file carries, by one rule for every command that shows
// or describes one: an image at offset 0, or the image a self-displaying
// executable's trailer marks at its end. A file with both is refused. An
// image whose header points at a Windows program behind it
// (image/windows_program.h) is the bytes that header counts, whatever
// follows them: the rest of such a file is never read.
struct CarriedImage {
  std::vector<uint8_t> image;     // the document image's bytes; a book's contents
  std::vector<NamedImage> parts;  // a book's other images, carried with it
  bool appended = false;          // it came from a self-displaying executable
  uint32_t windowsHeader = 0;     // the PE header's offset, where a Windows program follows
  std::string error;              // one line; empty when the document is known
};
// `start`: the file's first kWindowsStartBytes bytes (all of a shorter
// file); `end`: its last kLargestCarriedBytes bytes, or the whole list of
// images it ends with (the whole file when it is shorter), not looked at
// when `start` shows a Windows program.
CarriedImage carriedImage(std::span<const uint8_t> start, std::span<const uint8_t> end,
                          uint64_t fileBytes);
// The same for a whole file no longer than either part, which becomes the
// image without a copy when it is one.
CarriedImage carriedImage(std::vector<uint8_t> file);

}  // namespace tildeshow
