// What the presenter is allowed to send a terminal, from its description and
// the environment.

#include "term/presenter_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tildeshow {
namespace {

// Sets or unsets an environment variable for one scope.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (was_)
      ::setenv(name_, was_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(ColourDepthFor, TheEnvironmentThenTheDescriptionDecide) {
  struct Case {
    bool found;
    int colours;
    const char* noColour;    // nullptr: unset
    const char* colourTerm;  // nullptr: unset
    ColourDepth depth;
  };
  const Case cases[] = {
      {true, 256, nullptr, nullptr, ColourDepth::sixteen},
      {true, 16, nullptr, nullptr, ColourDepth::sixteen},
      {true, 8, nullptr, nullptr, ColourDepth::eight},
      {true, 2, nullptr, nullptr, ColourDepth::monochrome},
      {true, 0, nullptr, "truecolor", ColourDepth::monochrome},  // no colours at all
      {true, 8, nullptr, "truecolor", ColourDepth::direct},
      {true, 256, nullptr, "24bit", ColourDepth::direct},
      {true, 256, nullptr, "yes", ColourDepth::sixteen},
      {true, 256, "1", "truecolor", ColourDepth::monochrome},
      {true, 256, "", nullptr, ColourDepth::sixteen},      // an empty NO_COLOR asks nothing
      {false, 0, nullptr, nullptr, ColourDepth::sixteen},  // the built-in description
      {false, 0, "1", nullptr, ColourDepth::monochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, NO_COLOR " +
                 (c.noColour ? c.noColour : "unset") + ", COLORTERM " +
                 (c.colourTerm ? c.colourTerm : "unset"));
    const EnvironmentVariable noColour("NO_COLOR", c.noColour);
    const EnvironmentVariable colourTerm("COLORTERM", c.colourTerm);
    TerminalDescription d;
    d.found = c.found;
    d.colours = c.colours;
    EXPECT_EQ(colourDepthFor(d), c.depth);
  }
}

// Erasing only where it erases in the current background; a scroll region
// only where it can be given back and the terminal scrolls it both ways.
TEST(PresenterOptionsFor, UsesOnlyWhatTheTerminalDoesAsThePresenterNeeds) {
  TerminalDescription d = builtInDescription();
  d.clearScreen.clear();
  const PresenterOptions plain = presenterOptionsFor(d, true);
  EXPECT_EQ(plain.eraseToLineEnd, "");
  EXPECT_EQ(plain.clearScreen, PresenterOptions{}.clearScreen);
  ASSERT_TRUE(plain.scrollRegion);
  EXPECT_EQ(plain.scrollRegion(1, 23), "\x1b[2;24r");

  d.eraseTakesBackground = true;
  EXPECT_EQ(presenterOptionsFor(d, true).eraseToLineEnd, "\x1b[K");
  EXPECT_FALSE(presenterOptionsFor(d, false).scrollRegion);
  d.scrollReverse.clear();
  const PresenterOptions oneWay = presenterOptionsFor(d, true);
  EXPECT_FALSE(oneWay.scrollRegion);
  EXPECT_EQ(oneWay.scrollForward, "");
}

}  // namespace
}  // namespace tildeshow
