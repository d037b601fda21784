// "~/X{...}" on the emulated PC: the command tail handed to the interpreter,
// the interpreter found through COMSPEC, the screen around the command.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

constexpr int kCommandLine = 30;  // off the first page: reached by PgDn

// A document whose line 30 is the given line; PgDn draws it.
std::vector<std::string> documentWith(const std::string& line) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
  lines[kCommandLine] = line;
  return lines;
}

std::string tailBytes(const ViewerState& state) {
  const auto& tail = state.commandTail;
  return std::string(tail.begin() + 1, tail.begin() + 1 + tail[0]);
}

struct TailCase {
  const char* name;
  std::string line;
  std::string tail;  // the text after the count byte, before the CR
};

void PrintTo(const TailCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsHandedToTheInterpreter) {
  const TailCase& c = GetParam();
  Scenario s(documentWith(c.line));
  s.keys({key::pgDn, key::ch('x')}).run();
  ASSERT_EQ(s.programsRun().size(), 1u);
  EXPECT_EQ(s.programsRun()[0].path, "C:\\COMMAND.COM");
  EXPECT_EQ(s.programsRun()[0].tail, c.tail);
  const ViewerState& state = s.state();
  EXPECT_EQ(state.commandTail[0], c.tail.size());
  EXPECT_EQ(tailBytes(state), c.tail);
  EXPECT_EQ(state.commandTail[1 + c.tail.size()], 0x0D);
  // Back at the top of the document; nothing after the command was drawn.
  EXPECT_FALSE(s.quit());
  EXPECT_EQ(state.topLine, 0);
  EXPECT_EQ(s.rowText(1), "line 0");
}

std::string tailName(const ::testing::TestParamInfo<TailCase>& param) {
  return param.param.name;
}

const std::string k130(130, 'c');

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTail,
    ::testing::Values(TailCase{"dirWide", "~/X{dir /w}", "/C dir /w"},
                      TailCase{"empty", "~/X{}", "/C "},
                      TailCase{"cutAt123", "~/X{" + k130 + "}", "/C " + k130.substr(0, 123)},
                      TailCase{"tildePassedOn", "~/X{echo ~B~~ ~/Q}", "/C echo ~B~~ ~/Q"},
                      TailCase{"braceEndsIt", "run ~/X{type a} and more~/Q", "/C type a"},
                      TailCase{"endOfLineEndsIt", "~/X{echo open", "/C echo open"}),
    tailName);

TEST(RunCommand, TheScreenIsClearedAndTheKeyAtTheMessageIsUsedUp) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct video" : "through the BIOS");
    // Behind 20 columns, so that it is drawn only after Right.
    Scenario s(documentWith(std::string(20, ' ') + "~/X{echo hello}"));
    if (direct) s.keys({key::ch('s')});
    // Right first, so the return to the top has a column offset to undo;
    // PgDn at the message must not act.
    s.keys({key::right, key::pgDn, key::pgDn}).run();
    ASSERT_EQ(s.programsRun().size(), 1u);
    const std::vector<Frame>& frames = s.frames();
    ASSERT_GE(frames.size(), 2u);
    const Frame& message = frames[frames.size() - 2];  // the read at the message
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        ASSERT_EQ(message.cells[static_cast<std::size_t>(r * kScreenColumns + c)] >> 8, 0x1F)
            << "row " << r << " column " << c;
    EXPECT_EQ(frameRowText(message, 1).substr(0, 32), "Press any key to continue.......");
    EXPECT_EQ(message.cursor, (CursorPosition{1, 32}));
    EXPECT_TRUE(screenIs(message.cells, R"(

Press any key to continue.......























)"));
    EXPECT_EQ(s.state().topLine, 0);
    EXPECT_EQ(s.state().columnOffset, 0);
    EXPECT_EQ(s.rowText(1), "line 0");
  }
}

TEST(RunCommand, GivesBackTheMemoryBeyondTheLineTable) {
  Scenario s(documentWith("~/X{ver}"));
  s.keys({key::pgDn, key::ch('x')}).run();
  EXPECT_EQ(s.machine().memoryBlockParagraphs(), (s.image().imageEnd() + 15) / 16);
}

TEST(RunCommand, WithoutABraceNothingRunsAndNoKeyIsAwaited) {
  Scenario s(documentWith("~/X dir"));
  // Down must reach the key loop at the top of the document.
  s.keys({key::pgDn, key::down}).run();
  EXPECT_TRUE(s.programsRun().empty());
  EXPECT_EQ(s.state().topLine, 1);
  for (const Frame& f : s.frames()) EXPECT_NE(f.state.topLine, 23);
}

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> environment;
  std::string path;  // empty: none found, the machine's default interpreter
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) {
  *out << c.name;
}

class ComspecSearch : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ComspecSearch, FindsTheInterpreter) {
  const EnvironmentCase& c = GetParam();
  Scenario s(documentWith("~/X{ver}"));
  s.environment(c.environment).keys({key::pgDn, key::ch('x')}).run();
  ASSERT_EQ(s.programsRun().size(), 1u);
  EXPECT_EQ(s.programsRun()[0].path, c.path);
  EXPECT_EQ(s.programsRun()[0].tail, "/C ver");
}

std::string environmentName(const ::testing::TestParamInfo<EnvironmentCase>& param) {
  return param.param.name;
}

// The search looks at the first 255 bytes only: an "=" at offset 254 counts,
// one at 255 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComspecSearch,
    ::testing::Values(
        EnvironmentCase{"first", {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}, "C:\\COMMAND.COM"},
        EnvironmentCase{"later", {"PATH=C:\\DOS", "COMSPEC=D:\\4DOS.COM"}, "D:\\4DOS.COM"},
        EnvironmentCase{"none", {"PATH=C:\\DOS", "PROMPT=$P$G"}, ""},
        EnvironmentCase{"emptyBlock", {}, ""},
        EnvironmentCase{"lowerCase", {"comspec=C:\\LOWER.COM"}, ""},
        EnvironmentCase{"insideAName", {"MYCOMSPEC=X.COM", "COMSPEC=Y.COM"}, "X.COM"},
        EnvironmentCase{"equalsTooEarly", {"=C", "COMSPEC=OK.COM"}, "OK.COM"},
        EnvironmentCase{"lastByteInReach", {std::string(247, 'A') + "COMSPEC=IN.COM"}, "IN.COM"},
        EnvironmentCase{"outOfReach", {std::string(248, 'A') + "COMSPEC=OUT.COM"}, ""},
        EnvironmentCase{"manyEqualsOneAllowance",
                        {"A=1", "B=2", "C=3", std::string(240, 'D') + "=4", "COMSPEC=FAR.COM"},
                        ""}),
    environmentName);

TEST(RunCommand, TheInterpretersAnswerDoesNotChangeWhatFollows) {
  // Denied and allowed runs end the same way: the message, a key, the top.
  for (const CommandPolicy policy : {CommandPolicy::allow, CommandPolicy::deny}) {
    Scenario s(documentWith("~/X{dir}"));
    s.commands(policy).keys({key::pgDn, key::pgDn}).run();
    EXPECT_EQ(s.programsRun().size(), policy == CommandPolicy::allow ? 1u : 0u);
    EXPECT_EQ(s.state().topLine, 0);
    EXPECT_EQ(tailBytes(s.state()), "/C dir");
  }
}

// Esc at the continue message quits, whether the command ran or was
// refused, so that a document meeting its command on every pass lets the
// reader out with one key; any other key goes back to the top.
TEST(RunCommand, EscAtTheContinueMessageQuits) {
  struct Case {
    const char* name;
    CommandPolicy policy;
    std::vector<std::string> lines;
  };
  std::vector<std::string> chain(3, "~/D");
  chain.push_back("~/X{echo again}");
  for (int i = 0; i < 40; ++i) chain.push_back("line " + std::to_string(i));
  const Case cases[] = {
      {"a command run", CommandPolicy::allow, documentWith("~/X{dir}")},
      {"a command refused", CommandPolicy::deny, documentWith("~/X{dir}")},
      {"three ~/D lines into a refused command", CommandPolicy::deny, chain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.lines);
    s.commands(c.policy).keys({key::pgDn, key::esc}).run();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    ASSERT_EQ(s.frames().size(), 2u) << "PgDn, then Esc at the first continue message";
    EXPECT_EQ(frameRowText(s.frames()[1], s.frames()[1].cursor.row).substr(0, 25),
              "Press any key to continue");
    for (int c2 = 0; c2 < kScreenColumns; ++c2) EXPECT_EQ(s.attr(24, c2), 0x17) << c2;
    EXPECT_EQ(s.cursor(), (CursorPosition{23, 0}));
  }
}

// After the command the screen is checked again as at start-up: an 80-column
// text mode carries on with its own video memory and status port, and page 0
// shown; then the top of the document is drawn there.
TEST(RunCommand, TheScreenACommandLeavesIsCheckedAgain) {
  struct Case {
    const char* name;
    uint8_t startMode;
    std::function<void(PcMachine&)> command;
    uint8_t mode;
    uint16_t segment;
    uint16_t port;
  };
  const Case cases[] = {
      {"mode 7 after mode 3", 3, [](PcMachine& m) { m.setVideoMode(7); }, 7, 0xB000, 0x03BA},
      {"mode 3 after mode 7", 7, [](PcMachine& m) { m.setVideoMode(3); }, 3, 0xB800, 0x03DA},
      {"mode 2 after mode 7", 7, [](PcMachine& m) { m.setVideoMode(2); }, 2, 0xB800, 0x03DA},
      {"page 1 shown", 3, [](PcMachine& m) { m.selectActivePage(1); }, 3, 0xB800, 0x03DA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(documentWith("~/X{mode}"));
    // "s": the page after the command is drawn straight into video memory.
    s.mode(c.startMode).programEffect(c.command).keys({key::ch('s'), key::pgDn, key::space}).run();
    ASSERT_EQ(s.programsRun().size(), 1u);
    EXPECT_FALSE(s.quit());
    EXPECT_EQ(s.machine().videoMode(), c.mode);
    EXPECT_EQ(s.machine().activePage(), 0);
    EXPECT_EQ(s.state().videoSegment, c.segment);
    EXPECT_EQ(s.state().statusPort, c.port);
    EXPECT_EQ(s.machine().strayVideoStores(), 0u);
    EXPECT_NE(s.row(0).find("Test document"), std::string::npos);
    EXPECT_EQ(s.rowText(1), "line 0");
    EXPECT_EQ(s.rowText(23), "line 22");
  }
}

// A command that leaves a mode the viewer does not draw in (40 columns, a
// graphics mode): the key at the continue message, then the start-up's
// message, and the program ends with 0 without drawing.
TEST(RunCommand, AModeTheViewerDoesNotDrawInEndsIt) {
  for (const uint8_t mode : {kModeText40Colour, uint8_t{4}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    Scenario s(documentWith("~/X{mode}"));
    s.programEffect([mode](PcMachine& m) { m.setVideoMode(mode); })
        .keys({key::pgDn, key::space, key::pgDn})
        .run();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(s.frames().size(), 2u) << "no key is read after the continue message";
    EXPECT_EQ(s.machine().videoMode(), mode);
    EXPECT_EQ(s.machine().beeps(), 1);
    // The message follows the continue message, wrapped at the mode's width.
    const int width = s.machine().columns();
    const std::string shown = s.rowText(1) + s.rowText(2);
    EXPECT_EQ(shown, std::string("Press any key to continue.......") +
                         "Wrong video mode, cannot display text")
        << "in " << width << " columns";
    for (int r = 3; r < kScreenRows; ++r) EXPECT_EQ(s.rowText(r), "") << "row " << r;
  }
}

}  // namespace
}  // namespace tildeshow::test
