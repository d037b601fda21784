// Direct video through the whole viewer, where the status port misleads.
#include <gtest/gtest.h>

#include "image/image_layout.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

namespace L = layout;

// In mode 7 the viewer keeps the status port its image holds. Where that is
// the colour adapter's, which a monochrome PC lacks (the bus reads 0xFF, a
// retrace that never ends), each wait of the direct write gives up after
// its reads: a page costs time, not a hang, and Esc still quits.
TEST(DirectVideo, APortThatNeverChangesCostsTimeNotAHang) {
  std::vector<uint8_t> image = imageOf(numberedLines(60));
  image[L::kStatusPort - L::kFileToAddress] = static_cast<uint8_t>(kColourStatusPort);
  image[L::kStatusPort - L::kFileToAddress + 1] = static_cast<uint8_t>(kColourStatusPort >> 8);
  Scenario s(image);
  s.mode(kModeText80Mono).keys({key::ch('s'), key::pgDn, key::esc}).run();
  EXPECT_EQ(s.state().statusPort, kColourStatusPort);
  ASSERT_EQ(s.frames().size(), 3u);
  const Frame& page = s.frames()[2];
  EXPECT_EQ(frameRowText(page, 1), "line 23");
  EXPECT_EQ(frameRowText(page, 23), "line 45");
  EXPECT_EQ(frameRowText(page, 24).substr(L::kHelpAreaCells), "Row=0024,Col=001");
  EXPECT_TRUE(s.quit());
}

}  // namespace
}  // namespace tildeshow::test
