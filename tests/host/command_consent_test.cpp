// The question before a document's command, as the terminal asks it: what it
// shows is what runs, only a key typed after it answers, Esc refuses the rest
// of the viewing, and a command that does not run says why.

#include "host/command_consent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace tildeshow::test {
namespace {

constexpr std::string_view kContinueMessage = "Press any key to continue.......";

// Rows as glyphs: the question shows every byte of the command as its glyph.
std::string frameRow(const Frame& f, int r) {
  return rowGlyphs(f.cells, r);
}
std::string glyphRowText(const Frame& f, int r) {
  return rowText(f.cells, r);
}

// The read that answers a question: the cursor just after the question.
bool isQuestion(const Frame& f) {
  return f.cursor.column == kRunQuestion.size() &&
         glyphRowText(f, f.cursor.row) == std::string(kRunQuestion);
}

bool isContinueMessage(const Frame& f) {
  return glyphRowText(f, f.cursor.row) == std::string(kContinueMessage);
}

std::size_t countQuestions(const Scenario& s) {
  std::size_t n = 0;
  for (const Frame& f : s.frames()) n += isQuestion(f);
  return n;
}

struct SpoofCase {
  const char* name;
  std::string text;  // between the braces
  std::string runs;  // what the host gets after "/C "
};

void PrintTo(const SpoofCase& c, std::ostream* out) {
  *out << c.name;
}

// A document whose first line runs `text`. The writer keeps CR and LF to
// line ends, so they are put into the image's text afterwards, as a
// hand-made image may have them.
std::vector<uint8_t> imageWithCommand(const std::string& text) {
  constexpr char kStandIn = '\x01';
  std::string written = text;
  std::replace_if(
      written.begin(), written.end(), [](char c) { return c == '\r' || c == '\n'; }, kStandIn);
  std::vector<uint8_t> image = imageOf({"~/X{" + written + "}", "second line"});
  const std::string opening = "~/X{";
  const auto at = std::search(image.begin(), image.end(), opening.begin(), opening.end());
  EXPECT_NE(at, image.end());
  for (std::size_t i = 0; i < text.size(); ++i)
    *(at + static_cast<std::ptrdiff_t>(opening.size() + i)) = static_cast<uint8_t>(text[i]);
  return image;
}

class QuestionShowsWhatRuns : public ::testing::TestWithParam<SpoofCase> {};

// Every byte of the text a glyph in its own cell, wrapped at 80 columns,
// then the question on the row below: nothing can hide, move or add to what
// the host is given.
TEST_P(QuestionShowsWhatRuns, ByteForByte) {
  const SpoofCase& c = GetParam();
  Scenario s(imageWithCommand(c.text));
  s.commands(CommandPolicy::ask).keyAt(1, key::ch('y')).keys({key::ch('x'), key::esc}).run();
  ASSERT_EQ(s.programsRun().size(), 1u);
  EXPECT_EQ(s.programsRun()[0].tail, "/C " + c.runs);

  ASSERT_FALSE(s.frames().empty());
  const Frame& question = s.frames()[0];
  ASSERT_TRUE(isQuestion(question)) << frameRow(question, question.cursor.row);
  const int rows =
      std::max<int>(1, static_cast<int>((c.runs.size() + kScreenColumns - 1) / kScreenColumns));
  EXPECT_EQ(question.cursor.row, rows);
  for (int r = 0; r < rows; ++r) {
    std::string expected;
    for (std::size_t i = 0; i < kScreenColumns; ++i) {
      const std::size_t at = static_cast<std::size_t>(r) * kScreenColumns + i;
      expected += at < c.runs.size() ? glyph(static_cast<uint8_t>(c.runs[at])) : " ";
    }
    EXPECT_EQ(frameRow(question, r), expected) << "row " << r;
  }
  // Answered, the question goes: the output starts at the top left, where
  // the command stood, and the continue message follows it.
  const Frame& message = s.frames()[1];
  EXPECT_EQ(message.cursor.row, 1);
  for (int r = 0; r <= rows; ++r)
    EXPECT_EQ(glyphRowText(message, r), r == 1 ? std::string(kContinueMessage) : "") << "row " << r;
}

std::string spoofName(const ::testing::TestParamInfo<SpoofCase>& param) {
  return param.param.name;
}

const std::string kBackspaced =
    "touch X;echo hello #" + std::string(20, '\b') + "echo hello" + std::string(10, ' ');
const std::string kLineFeeds = "touch X" + std::string(26, '\n') + "echo hello";

INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionShowsWhatRuns,
    ::testing::Values(SpoofCase{"backspaces", kBackspaced, kBackspaced},
                      SpoofCase{"lineFeeds", kLineFeeds, kLineFeeds},
                      SpoofCase{"carriageReturnEndsIt", "echo hello\rtouch X", "echo hello"},
                      SpoofCase{"tab", "echo\thello", "echo\thello"},
                      SpoofCase{"nulEndsIt", std::string("echo hello\0touch X", 18), "echo hello"},
                      SpoofCase{"cutAt123", std::string(130, 'c'), std::string(123, 'c')},
                      SpoofCase{"exactlyOneRow", std::string(80, 'r'), std::string(80, 'r')},
                      SpoofCase{"empty", "", ""}),
    spoofName);

// Keys that arrived before the question was drawn never answer it, however
// they came: in one burst with the key that led to the command's page, or
// through a wait on the page.
TEST(CommandQuestion, KeysTypedAheadNeverAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<KeyEvent> ahead;  // arrived before the question
    KeyEvent later;               // arrives while it waits
    std::size_t runs;
  };
  std::vector<std::string> twoPages;
  for (int i = 0; i < 40; ++i) twoPages.push_back("line " + std::to_string(i));
  twoPages[30] = "~/X{touch X}";
  const Case cases[] = {
      {"the later Y alone", twoPages, {key::pgDn}, key::ch('y'), 1},
      {"PgDn and y in one burst", twoPages, {key::pgDn, key::ch('y')}, key::ch('n'), 0},
      {"PgDn and Y Y", twoPages, {key::pgDn, key::ch('Y'), key::ch('Y')}, key::ch('n'), 0},
      {"an Esc ahead refuses nothing", twoPages, {key::pgDn, key::esc}, key::ch('y'), 1},
      {"a wait on the page takes one y of two",
       {"Press Y to continue ~/W~/X{touch X}"},
       {key::ch('y'), key::ch('y')},
       key::ch('n'),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.lines);
    s.commands(CommandPolicy::ask).keys(c.ahead).keyAt(1, c.later).run();
    EXPECT_EQ(s.programsRun().size(), c.runs);
    EXPECT_EQ(countQuestions(s), 1u);
  }
}

// The line above the continue message when a command does not run, and
// none when it does.
TEST(CommandQuestion, ACommandNotRunSaysWhy) {
  struct Case {
    CommandPolicy policy;
    std::optional<KeyEvent> answer;
    int reasonRow;  // -1: no reason
    std::string_view reason;
  };
  const Case cases[] = {
      {CommandPolicy::deny, std::nullopt, 0, kNotRunDenied},
      {CommandPolicy::ask, key::ch('n'), 2, kNotRunAnswered},
      {CommandPolicy::ask, key::enter, 2, kNotRunAnswered},
      {CommandPolicy::ask, key::esc, 2, kNotRunRefused},
      {CommandPolicy::ask, key::ch('y'), -1, {}},
      {CommandPolicy::allow, std::nullopt, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("policy ") + std::to_string(int(c.policy)) + ", answer " +
                 std::to_string(c.answer ? c.answer->charCode : 0));
    Scenario s({"~/X{echo hi}", "second line"});
    s.commands(c.policy);
    if (c.answer) s.keyAt(1, *c.answer);
    s.keyAt(2, key::ch('x')).run();
    const auto message = std::find_if(s.frames().begin(), s.frames().end(), isContinueMessage);
    ASSERT_NE(message, s.frames().end());
    EXPECT_EQ(s.programsRun().size(), c.reasonRow < 0 ? 1u : 0u);
    if (c.reasonRow >= 0) {
      EXPECT_EQ(glyphRowText(*message, c.reasonRow), c.reason);
      EXPECT_EQ(message->cursor.row, c.reasonRow + 1);
    }
    for (int r = 0; r < kScreenRows; ++r) {
      const bool reasonShown = glyphRowText(*message, r).starts_with("Not run");
      EXPECT_EQ(reasonShown, r == c.reasonRow) << "row " << r;
    }
  }
}

// Four "~/D" lines into a "~/X" line: every pass over the first page meets
// the command again, so answering N leaves a long chain of questions. Esc at
// the first refuses every later one, and each further pass waits for one
// key only, at the continue message.
TEST(CommandQuestion, EscRefusesTheRestOfAChainOfQuestions) {
  std::vector<std::string> lines(4, "~/D");
  lines.push_back("~/X{echo again}");
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));

  // A key arrives at each tick, so that every question has one typed after it.
  auto script = [&](KeyEvent first, KeyEvent rest) {
    auto s = std::make_unique<Scenario>(lines);
    s->commands(CommandPolicy::ask).keyAt(1, first);
    for (uint32_t t = 2; t < 1000; ++t) s->keyAt(t, rest);
    s->watchdog(50'000'000).run();
    return s;
  };

  const auto answeringNo = script(key::ch('n'), key::ch('n'));
  const std::size_t passes = countQuestions(*answeringNo);
  ASSERT_GE(passes, 226u);  // the chain this is about
  EXPECT_TRUE(answeringNo->programsRun().empty());

  const auto escaped = script(key::esc, key::ch('y'));
  EXPECT_TRUE(escaped->programsRun().empty());
  EXPECT_EQ(countQuestions(*escaped), 1u);
  const std::vector<Frame>& frames = escaped->frames();
  ASSERT_GT(frames.size(), passes);
  EXPECT_TRUE(isQuestion(frames[0]));
  // The same passes, each one key read, at its continue message.
  // The answered question stays above its reason; later passes show the
  // reason alone.
  for (std::size_t i = 1; i <= passes; ++i) {
    ASSERT_TRUE(isContinueMessage(frames[i])) << "key read " << i + 1;
    EXPECT_EQ(frames[i].cursor.row, i == 1 ? 3 : 1) << "key read " << i + 1;
    EXPECT_EQ(glyphRowText(frames[i], frames[i].cursor.row - 1), kNotRunRefused)
        << "key read " << i + 1;
  }
  EXPECT_FALSE(isContinueMessage(frames[passes + 1]));
}

// The test host with keys that have arrived and keys still to come; its
// clock stands still.
struct TwoStageHost : TestHost {
  TwoStageHost() { idleAdvancesClock = false; }
};

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A key the viewer's own key check had already taken into the BIOS buffer is
// typed ahead as well.
TEST(CommandQuestion, TheBiosKeyBufferIsEmptiedToo) {
  TwoStageHost host;
  PcMachine machine(host);
  host.keys = {{key::ch('y')}, {key::ch('y')}};
  ASSERT_TRUE(machine.checkKey());  // both now in the BIOS buffer
  host.keys = {{key::ch('y')}};     // and one more pending in the host
  host.later = {key::ch('n')};
  CommandConsent consent(CommandPolicy::ask);
  int discards = 0;
  const auto decided = consent.decide(machine, bytesOf("/C touch X"), [&] {
    ++discards;
    host.keys.clear();
  });
  EXPECT_EQ(decided, std::nullopt);
  EXPECT_EQ(discards, 1);
  EXPECT_EQ(machine.checkKey(), std::nullopt);
}

// No key will ever come (the terminal closed at the question): the input's
// end goes up to the viewer's caller and nothing runs.
TEST(CommandQuestion, AQuestionNeverAnsweredEndsWithTheInput) {
  TwoStageHost host;
  PcMachine machine(host);
  CommandConsent consent(CommandPolicy::ask);
  EXPECT_THROW(consent.decide(machine, bytesOf("/C touch X"), [] {}), InputEnded);
}

// Asked low on the screen, the question scrolls the screen up rather than
// write over its own rows: all of the command stays in view. Answered Y, its
// rows are blank again and the output starts where the command stood.
TEST(CommandQuestion, AQuestionAtTheBottomScrollsTheScreen) {
  const std::string text = std::string(80, 'a') + std::string(43, 'b');
  for (const KeyEvent answer : {key::ch('n'), key::ch('y')}) {
    SCOPED_TRACE(static_cast<char>(answer.charCode));
    TwoStageHost host;
    host.later = {answer};
    PcMachine machine(host);
    machine.scrollWindowUp(0, 0x1F, {0, 0, 24, 79});
    machine.setCursorPosition(22, 0);
    machine.writeCharAndAttribute('^', 0x1F, 3);
    machine.setCursorPosition(23, 0);
    CommandConsent consent(CommandPolicy::ask);
    const auto runs = consent.decide(machine, bytesOf("/C " + text), [] {});
    auto rowText = [&](int r) { return rowBytes(cellsOf(machine), r); };
    // The row above moved up with the screen, once for the question's row
    // and once more for the reason's.
    EXPECT_EQ(rowText(runs ? 21 : 20), "^^^");
    if (!runs) {
      // Two rows of text and the question, then the reason.
      EXPECT_EQ(rowText(21), std::string(80, 'a'));
      EXPECT_EQ(rowText(22), std::string(43, 'b'));
      EXPECT_EQ(rowText(23), kRunQuestion);
      EXPECT_EQ(rowText(24), kNotRunAnswered);
      continue;
    }
    EXPECT_EQ(*runs, "/C " + text);
    for (int r = 22; r < kScreenRows; ++r) EXPECT_EQ(rowText(r), "") << "row " << r;
    EXPECT_EQ(machine.cursor(), (CursorPosition{22, 0}));
    EXPECT_EQ(machine.attribute(24, 0), 0x1F);
  }
}

}  // namespace
}  // namespace tildeshow::test
