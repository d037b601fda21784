// Which document a file carries: an image at offset 0, or the image a
// self-displaying executable's trailer marks, never both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/native_trailer.h"
#include "image/windows_program.h"
#include "image_fixture.h"

namespace tildeshow::test {
namespace {

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// As the reader hands them over: the start and the end.
CarriedImage carriedBy(const std::vector<uint8_t>& file) {
  const std::span<const uint8_t> all(file);
  return carriedImage(all.first(std::min(file.size(), kWindowsStartBytes)),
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

  // An image with a Windows program behind it: 0x3C gives the page after
  // the image, where a PE signature starts what DOS does not load.
  std::vector<uint8_t> windowsImage = image;
  const uint32_t peHeader = static_cast<uint32_t>((image.size() + 511) / 512 * 512);
  for (int i = 0; i < 4; ++i) windowsImage[0x3C + i] = static_cast<uint8_t>(peHeader >> (8 * i));
  std::vector<uint8_t> windows = windowsImage;
  windows.resize(peHeader, 0);
  const std::vector<uint8_t> pe = bytesOf(std::string("PE\0\0", 4) + std::string(100000, 'w'));
  windows.insert(windows.end(), pe.begin(), pe.end());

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
      {"an image with a Windows program behind it", windows, false, ""},
      {"an image with a Windows program and a trailer", joined({windows, image, trailer}), false,
       ""},
      {"neither", program, false, "no MZ signature"},
      {"nothing", {}, false, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CarriedImage carried = carriedBy(c.file);
    if (c.error.empty()) {
      EXPECT_EQ(carried.error, "");
      EXPECT_EQ(carried.appended, c.appended);
      const bool behind = c.file.size() > peHeader && c.file[peHeader] == 'P';
      EXPECT_EQ(carried.image, c.appended ? image : behind ? windowsImage : c.file);
      EXPECT_EQ(carried.windowsHeader, behind ? peHeader : 0u);
    } else {
      EXPECT_NE(carried.error.find(c.error), std::string::npos) << carried.error;
      EXPECT_EQ(carried.error.find('\n'), std::string::npos);
      EXPECT_TRUE(carried.image.empty());
    }
  }
}

}  // namespace
}  // namespace tildeshow::test
