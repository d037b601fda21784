// Which document a file carries: an image at offset 0, or the image a
// self-displaying executable's trailer marks, never both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/native_trailer.h"
#include "image_fixture.h"

namespace tildeshow::test {
namespace {

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// As the reader hands them over: the first two bytes and the end.
CarriedImage carriedBy(const std::vector<uint8_t>& file) {
  const std::span<const uint8_t> all(file);
  return carriedImage(all.first(std::min<std::size_t>(file.size(), 2)),
                      all.last(std::min(file.size(), kLargestCarriedBytes)), file.size());
}

TEST(CarriedImage, OneRuleForEveryKindOfFile) {
  const std::vector<uint8_t> image = build(textOf(3, 40), "carried").bytes;
  ASSERT_FALSE(image.empty());
  const std::vector<uint8_t> program = bytesOf(
      "\x7f"
      "ELF a program of this machine");
  const auto trailer = nativeTrailer(static_cast<uint32_t>(image.size()));
  std::vector<uint8_t> padded = image;
  padded.resize(kLargestImageBytes, 0);
  std::vector<uint8_t> overLargest = padded;
  overLargest.push_back(0);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool appended;
    std::string error;  // a part of the one line; empty: the image is the document
  };
  const std::vector<Case> cases = {
      {"an image", image, false, ""},
      {"an image filling the largest size", padded, false, ""},
      {"a self-displaying executable", joined({program, image, trailer}), true, ""},
      {"an image with a trailer after a second image", joined({image, image, trailer}), false,
       "a document image at offset 0 and a self-displaying executable's trailer"},
      {"an image one byte over the largest", overLargest, false,
       std::to_string(kLargestImageBytes + 1) + " bytes, more than the " +
           std::to_string(kLargestImageBytes)},
      {"a trailer marking more than the file holds",
       joined({program, image, nativeTrailer(static_cast<uint32_t>(image.size() + 100))}), false,
       "marks an image of " + std::to_string(image.size() + 100) + " bytes"},
      {"a trailer marking more than the largest image",
       joined({program, nativeTrailer(0x7FFFFFFF)}), false, "marks an image of 2147483647 bytes"},
      {"neither", program, false, "no MZ signature"},
      {"nothing", {}, false, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CarriedImage carried = carriedBy(c.file);
    if (c.error.empty()) {
      EXPECT_EQ(carried.error, "");
      EXPECT_EQ(carried.appended, c.appended);
      EXPECT_EQ(carried.image, c.appended ? image : c.file);
    } else {
      EXPECT_NE(carried.error.find(c.error), std::string::npos) << carried.error;
      EXPECT_EQ(carried.error.find('\n'), std::string::npos);
      EXPECT_TRUE(carried.image.empty());
    }
  }
}

}  // namespace
}  // namespace tildeshow::test
