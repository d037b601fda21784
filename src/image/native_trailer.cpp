#include "image/native_trailer.h"

#include <algorithm>
#include <utility>

#include "image/windows_program.h"

namespace tildeshow {

std::optional<uint32_t> trailerImageBytes(std::span<const uint8_t> end) {
  if (end.size() < kNativeTrailerBytes) return std::nullopt;
  const auto magic = end.last(kNativeMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kNativeMagic.begin())) return std::nullopt;
  const auto length = end.subspan(end.size() - kNativeTrailerBytes, 4);
  return uint32_t{length[0]} | uint32_t{length[1]} << 8 | uint32_t{length[2]} << 16 |
         uint32_t{length[3]} << 24;
}

std::optional<std::span<const uint8_t>> appendedImage(std::span<const uint8_t> file) {
  const auto imageBytes = trailerImageBytes(file);
  if (!imageBytes || *imageBytes > file.size() - kNativeTrailerBytes) return std::nullopt;
  return file.subspan(file.size() - kNativeTrailerBytes - *imageBytes, *imageBytes);
}

namespace {

// The rule, with `whole` the file's bytes to take as the image when they
// are all of it (else copied from `end`).
CarriedImage carriedFrom(std::span<const uint8_t> start, std::span<const uint8_t> end,
                         uint64_t fileBytes, std::vector<uint8_t>* whole) {
  CarriedImage carried;
  const bool imageAtStart = start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
  const auto appended = appendedImage(end);
  const bool listed = imageListCount(end).has_value();
  const std::string largest = std::to_string(kLargestImageBytes);
  if (fileBytes == 0) {
    carried.error = "it is empty: not a document image";
  } else if (const auto windows = windowsProgramOf(start)) {
    carried.image.assign(start.begin(), start.begin() + windows->imageBytes);
    carried.windowsHeader = windows->headerOffset;
  } else if (imageAtStart && (appended || listed)) {
    carried.error =
        "it holds a document image at offset 0 and a self-displaying executable's trailer at its "
        "end: which document it carries is not clear";
  } else if (listed) {
    auto list = imagesOfList(end);
    if (!list) {
      carried.error =
          "the list of images its trailer marks is longer than the file, or an entry "
          "is larger than the " +
          largest + " a document image can be";
    } else {
      // A book's images after a program: the contents, then its parts.
      carried.image = std::move(list->front().bytes);
      carried.parts.assign(std::make_move_iterator(list->begin() + 1),
                           std::make_move_iterator(list->end()));
      carried.appended = true;
    }
  } else if (appended) {
    // The trailer's length can reach back no further than the end we have,
    // which is as much as the largest image takes.
    carried.image.assign(appended->begin(), appended->end());
    carried.appended = true;
  } else if (const auto marked = trailerImageBytes(end)) {
    carried.error = "the trailer at its end marks an image of " + std::to_string(*marked) +
                    " bytes, more than the file holds or the " + largest +
                    " a document image can be";
  } else if (imageAtStart) {
    if (fileBytes > kLargestImageBytes || end.size() != fileBytes)
      carried.error = std::to_string(fileBytes) + " bytes, more than the " + largest +
                      " a document image can be";
    else if (whole != nullptr)
      carried.image = std::move(*whole);
    else
      carried.image.assign(end.begin(), end.end());
  } else {
    carried.error =
        "no MZ signature at file offset 0x00 and no trailer of a self-displaying executable at "
        "its end: not a document image";
  }
  return carried;
}

}  // namespace

CarriedImage carriedImage(std::span<const uint8_t> start, std::span<const uint8_t> end,
                          uint64_t fileBytes) {
  return carriedFrom(start, end, fileBytes, nullptr);
}

CarriedImage carriedImage(std::vector<uint8_t> file) {
  const uint64_t bytes = file.size();
  return carriedFrom(file, file, bytes, &file);
}

std::vector<uint8_t> nativeTrailer(uint32_t imageBytes) {
  std::vector<uint8_t> trailer(kNativeTrailerBytes);
  for (int i = 0; i < 4; ++i) trailer[i] = static_cast<uint8_t>(imageBytes >> (8 * i));
  std::copy(kNativeMagic.begin(), kNativeMagic.end(), trailer.begin() + 4);
  return trailer;
}

}  // namespace tildeshow
