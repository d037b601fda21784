// The differential switch of the scenario harness: with TILDESHOW_REALMODE
// set, a scenario also runs the image's own 8086 viewer and fails where the
// two viewers part.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "image/image_layout.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

namespace L = layout;

class RealModeSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* was = std::getenv("TILDESHOW_REALMODE");
    if (was) previous_ = was;
    ::setenv("TILDESHOW_REALMODE", "1", 1);
  }
  void TearDown() override {
    if (previous_)
      ::setenv("TILDESHOW_REALMODE", previous_->c_str(), 1);
    else
      ::unsetenv("TILDESHOW_REALMODE");
  }

 private:
  std::optional<std::string> previous_;
};

TEST_F(RealModeSwitch, BothViewersAgreeOnAnImageAsWritten) {
  ASSERT_TRUE(Scenario::realModeRequested());
  Scenario s({"one", "~Cxtwo", "three"});
  s.keys({key::down, key::end, key::f(1), key::esc}).run();
  EXPECT_FALSE(HasFailure());
  EXPECT_TRUE(s.quit());
}

// Entry code that ends at once (INT 20h): the C++ viewer, which does not run
// the image's code, shows the document and reads keys; the 8086 one does not.
TEST_F(RealModeSwitch, AViewerThatPartsFailsTheScenario) {
  std::vector<uint8_t> image = imageOf({"one", "two"});
  image[L::kEntryCode.address - L::kFileToAddress] = 0xCD;
  image[L::kEntryCode.address - L::kFileToAddress + 1] = 0x20;
  Scenario s(image);
  s.keys({key::pgDn, key::esc});
  EXPECT_NONFATAL_FAILURE(s.run(), "the real-mode viewer differs from the C++ viewer");
  EXPECT_TRUE(s.quit());
}

}  // namespace
}  // namespace tildeshow::test
