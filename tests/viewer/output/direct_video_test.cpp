// Direct video through the whole viewer, where the status port misleads.
#include <gtest/gtest.h>

#include "image/image_layout.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

namespace L = layout;

// A status register that never changes (a clone that leaves it out, a port
// no adapter answers reads 0xFF: a retrace that never ends): each wait of
// the direct write gives up after its reads, so a page costs time, not a
// hang, and Esc still quits. Both adapters: the colour one, whose beam the
// test PC models otherwise, and the monochrome one.
TEST(DirectVideo, APortThatNeverChangesCostsTimeNotAHang) {
  for (const uint8_t mode : {kModeText80Colour, kModeText80Mono}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scenario s(imageOf(numberedLines(60)));
    s.mode(mode).statusNeverChanges().keys({key::ch('s'), key::pgDn, key::esc}).run();
    ASSERT_EQ(s.frames().size(), 3u);
    const Frame& page = s.frames()[2];
    EXPECT_EQ(frameRowText(page, 1), "line 23");
    EXPECT_EQ(frameRowText(page, 23), "line 45");
    EXPECT_EQ(frameRowText(page, 24).substr(L::kHelpAreaCells), "Row=0024,Col=001");
    EXPECT_TRUE(s.quit());
  }
}

}  // namespace
}  // namespace tildeshow::test
