// Random documents built from markup fragments, shown on the emulated PC
// under random key scripts. Whatever the mix, the viewer must keep its state
// sound at every key read, never spin without asking for a key, never read
// outside its image, and quit cleanly when Esc comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/invariants.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

using Rng = std::mt19937;

int pick(Rng& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

bool chance(Rng& rng, int percent) {
  return pick(rng, 0, 99) < percent;
}

// Ordinary text: any byte but the tilde and the line ends.
std::string plainText(Rng& rng, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) {
    uint8_t c = 0;
    do {
      c = chance(rng, 80) ? static_cast<uint8_t>(pick(rng, 0x20, 0x7D))
                          : static_cast<uint8_t>(pick(rng, 0, 255));
    } while (c == '~' || c == '\r' || c == '\n');
    s.push_back(static_cast<char>(c));
  }
  return s;
}

char hexDigit(Rng& rng) {
  static constexpr char kDigits[] = "0123456789ABCDEFabcdef";
  return kDigits[pick(rng, 0, 21)];
}

// Text for inside braces: no closing brace, no line end.
std::string bracedText(Rng& rng, int length) {
  std::string s = plainText(rng, length);
  for (char& c : s)
    if (c == '}') c = ')';
  return s;
}

// One markup sequence or command, with or without its braces.
std::string markupFragment(Rng& rng) {
  static constexpr char kCommands[] = "UDTXWHFONQSBZ0123456789PR{q /~";
  switch (pick(rng, 0, 15)) {
    case 0:
      return "~~";
    case 1:
      return "~{";
    case 2:
      return std::string("~#") + static_cast<char>(chance(rng, 80) ? '0' + pick(rng, 0, 9) : 'x');
    case 3:
      return std::string("~") + hexDigit(rng) + hexDigit(rng);
    case 4:
      return std::string("~") + hexDigit(rng) + 'x';  // one digit: the tilde is dropped
    case 5:
      return "~G0";
    case 6:
      return std::string("~/") + kCommands[pick(rng, 0, sizeof kCommands - 2)];
    case 7:
      return "~/H{" + bracedText(rng, chance(rng, 20) ? pick(rng, 81, 120) : pick(rng, 0, 30)) +
             "}";
    case 8:
      return "~/F{" + bracedText(rng, chance(rng, 20) ? pick(rng, 64, 100) : pick(rng, 0, 30)) +
             "}";
    case 9:
      return "~/{" + bracedText(rng, chance(rng, 20) ? pick(rng, 64, 90) : pick(rng, 0, 6)) + "}";
    case 10:
      return "~/X{" + bracedText(rng, pick(rng, 0, 40)) + "}";
    case 11:
      return chance(rng, 50) ? "~/X" : (chance(rng, 50) ? "~/H" : "~/F");
    case 12:
      return "~/{}";
    case 13:
      return "~/H{" + bracedText(rng, pick(rng, 0, 10));  // unclosed: the line end ends it
    default:
      return "~/W";
  }
}

std::string randomLine(Rng& rng) {
  switch (pick(rng, 0, 9)) {
    case 0:
      return "";
    case 1:
      return plainText(rng, 80);
    case 2:
      return plainText(rng, pick(rng, 81, 200));
    case 3:
      return plainText(rng, pick(rng, 1021, 1300));
    case 4:
      return plainText(rng, pick(rng, 70, 79)) + "~";  // a tilde before the line end
    case 5:
      return plainText(rng, 79) + markupFragment(rng);  // markup at and past the 80th cell
    default: {
      std::string line;
      const int pieces = pick(rng, 1, 6);
      for (int i = 0; i < pieces; ++i) {
        line += chance(rng, 45) ? markupFragment(rng) : plainText(rng, pick(rng, 0, 25));
      }
      return line;
    }
  }
}

struct Case {
  std::vector<std::string> lines;
  std::string title;
  uint8_t videoMode = 3;
  CommandPolicy policy = CommandPolicy::allow;
  std::vector<TimedKey> keys;
};

Case randomCase(Rng& rng) {
  Case c;
  const int lineCount = chance(rng, 5) ? 0 : pick(rng, 1, 70);
  for (int i = 0; i < lineCount; ++i) c.lines.push_back(randomLine(rng));
  if (!c.lines.empty() && chance(rng, 30))
    c.lines.front() = std::string("~") + hexDigit(rng) + hexDigit(rng) + c.lines.front();
  c.title = plainText(rng, pick(rng, 0, 80));
  c.videoMode = chance(rng, 20) ? 7 : 3;
  const int policy = pick(rng, 0, 2);
  c.policy =
      policy == 0 ? CommandPolicy::allow : (policy == 1 ? CommandPolicy::ask : CommandPolicy::deny);

  // The key script: keys typed ahead, and keys that arrive later, while the
  // viewer may be scrolling by itself or waiting in the markup.
  static const std::vector<KeyEvent> kCommandKeys = {
      key::esc,       key::left,      key::right,   key::up,      key::down,    key::home,
      key::end,       key::pgUp,      key::pgDn,    key::ch('t'), key::ch('f'), key::ch('c'),
      key::ch('n'),   key::ctrlS,     key::altS,    key::ch('u'), key::ch('U'), key::ch('s'),
      key::ch('S'),   key::ins,       key::del,     key::space,   key::tab,     key::enter,
      key::backspace, key::shiftF(1), key::ch('y'), key::ch('Y'), key::ch('x'), key::ch('5'),
  };
  uint32_t tick = 0;
  auto add = [&](KeyEvent k) {
    if (chance(rng, 25)) tick += static_cast<uint32_t>(pick(rng, 1, 60));
    c.keys.push_back({k, tick});
  };
  auto typeText = [&](const std::string& s) {
    for (const KeyEvent k : key::text(s)) add(k);
  };
  auto endPrompt = [&]() {
    const int how = pick(rng, 0, 9);
    if (how < 6) {
      add(key::enter);
    } else if (how < 9) {
      add(key::esc);
    }  // else left open: the next key goes on editing
  };
  const int steps = pick(rng, 0, 40);
  for (int i = 0; i < steps; ++i) {
    const int what = pick(rng, 0, 99);
    if (what < 3) {
      add(key::esc);
    } else if (what < 50) {
      add(kCommandKeys[static_cast<std::size_t>(
          pick(rng, 1, static_cast<int>(kCommandKeys.size()) - 1))]);
    } else if (what < 62) {
      add(key::f(pick(rng, 1, 10)));
    } else if (what < 72) {  // find
      add(key::ch('f'));
      static const std::string kWords[] = {"a", "e ", "~", "x", "~/", "zzzz", "1"};
      typeText(kWords[pick(rng, 0, 6)]);
      if (chance(rng, 30)) add(key::left);
      if (chance(rng, 30)) add(key::ins);
      if (chance(rng, 30)) add(key::backspace);
      endPrompt();
    } else if (what < 80) {  // go to a line
      add(key::ch('n'));
      typeText(std::to_string(pick(rng, 0, 12000)));
      if (chance(rng, 20)) add(key::del);
      endPrompt();
    } else if (what < 86) {  // write the document to a file in the scenario's folder
      add(key::ch('t'));
      std::string name;
      const int length = pick(rng, 0, 8);
      for (int j = 0; j < length; ++j) name.push_back(static_cast<char>('a' + pick(rng, 0, 25)));
      if (name == "nul" || name == "prn") name += "x";  // devices, not files
      typeText(name);
      endPrompt();
    } else {  // auto-scroll, then keys that arrive while it runs
      add(chance(rng, 50) ? key::ctrlS : key::ch('u'));
      const int during = pick(rng, 0, 5);
      for (int j = 0; j < during; ++j) {
        tick += static_cast<uint32_t>(pick(rng, 1, 40));
        static const std::vector<KeyEvent> kDuring = {key::ins, key::del, key::space, key::down,
                                                      key::ch('x')};
        c.keys.push_back({kDuring[static_cast<std::size_t>(pick(rng, 0, 4))], tick});
      }
    }
  }
  return c;
}

std::string escaped(const std::string& s) {
  std::ostringstream out;
  for (const char ch : s) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      out << ch;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
  return out.str();
}

std::string describe(uint32_t seed, int index, const Case& c) {
  std::ostringstream out;
  out << "seed " << seed << ", case " << index << " (TILDESHOW_PROPERTY_CASE=" << seed << ':'
      << index << " runs it alone): mode " << int(c.videoMode) << ", policy " << int(c.policy)
      << ", title \"" << escaped(c.title) << "\"\nlines:\n";
  for (const std::string& line : c.lines) out << "  \"" << escaped(line) << "\"\n";
  out << "keys (char/scan@tick):";
  for (const TimedKey& k : c.keys)
    out << ' ' << std::hex << int(k.key.charCode) << '/' << int(k.key.scanCode) << std::dec << '@'
        << k.atTick;
  return out.str();
}

// Every Esc the run may need, each arriving on a later tick so that a markup
// key wait cannot drop it as typed ahead: one may cancel a prompt, one answer
// the question before a command, one stop an auto-scroll run, and one, at
// the key loop or at a command's continue message, quits. A document that
// leads from its top page through searches and scrolls to a command and back
// home again ends at the first continue message: Esc there quits.
constexpr int kClosingEscapes = 6;

// The invariants every key read must find, and the end state of quitting.
void checkCase(uint32_t seed, int index, const Case& c) {
  Scenario s(imageOf(c.lines, c.title));
  s.mode(c.videoMode).commands(c.policy);
  for (const TimedKey& k : c.keys) s.keyAt(k.atTick, k.key);
  uint32_t tick = c.keys.empty() ? 0 : c.keys.back().atTick;
  tick += 500;
  for (int i = 0; i < kClosingEscapes; ++i) s.keyAt(tick++, key::esc);
  s.run();

  const auto fail = [&]() { return describe(seed, index, c); };
  ASSERT_FALSE(s.watchdogExpired()) << fail();
  const ViewerInvariants invariants(s.image(), ViewerState::fromImage(s.image()));
  ASSERT_TRUE(invariants.soundAtStart()) << fail();
  for (std::size_t i = 0; i < s.frames().size(); ++i) {
    const Frame& f = s.frames()[i];
    ASSERT_EQ(invariants.brokenAtKeyRead(f.state, f.cursor), "") << "frame " << i << '\n' << fail();
  }
  ASSERT_EQ(invariants.brokenSoFar(s.machine()), "") << fail();

  ASSERT_TRUE(s.quit()) << "the Escs at the end did not quit: " << s.frames().size()
                        << " key reads, clock at " << s.tick() << ", screen:\n"
                        << s.screenText() << fail();
  ASSERT_EQ(s.exitCode(), std::optional<uint8_t>(0)) << fail();
  for (int col = 0; col < kScreenColumns; ++col) {
    ASSERT_EQ(s.ch(24, col), ' ') << "column " << col << '\n' << fail();
    ASSERT_EQ(s.attr(24, col), 0x17) << "column " << col << '\n' << fail();
  }
  ASSERT_EQ(s.cursor().row, 23) << fail();
  ASSERT_EQ(s.cursor().column, 0) << fail();
  // Commands were only ever recorded: under deny nothing, under ask at most
  // one per Y typed.
  if (c.policy == CommandPolicy::deny) {
    ASSERT_TRUE(s.programsRun().empty()) << fail();
  }
  if (c.policy == CommandPolicy::ask) {
    std::size_t yes = 0;
    for (const TimedKey& k : c.keys) yes += (k.key.charCode == 'y' || k.key.charCode == 'Y');
    ASSERT_LE(s.programsRun().size(), yes) << fail();
  }
}

class ViewerProperties : public ::testing::TestWithParam<uint32_t> {};

constexpr int kCasesPerSeed = 250;

// TILDESHOW_PROPERTY_CASES=N runs the first N cases of each seed (the
// differential run, which also runs every case on the real-mode viewer, takes fewer).
int casesPerSeed() {
  const char* cases = std::getenv("TILDESHOW_PROPERTY_CASES");
  int n = 0;
  if (cases && std::sscanf(cases, "%d", &n) == 1 && n > 0) return std::min(n, kCasesPerSeed);
  return kCasesPerSeed;
}

// TILDESHOW_PROPERTY_CASE=seed:case runs that one case alone.
std::optional<std::pair<uint32_t, int>> onlyCase() {
  const char* only = std::getenv("TILDESHOW_PROPERTY_CASE");
  if (!only) return std::nullopt;
  unsigned seed = 0;
  int index = 0;
  if (std::sscanf(only, "%u:%d", &seed, &index) != 2) return std::nullopt;
  return std::pair<uint32_t, int>{seed, index};
}

TEST_P(ViewerProperties, RandomDocumentsAndKeysKeepTheInvariantsAndEscQuits) {
  const uint32_t seed = GetParam();
  const auto only = onlyCase();
  if (only && only->first != seed) GTEST_SKIP();
  Rng rng(seed);
  const int cases = only ? kCasesPerSeed : casesPerSeed();
  for (int i = 0; i < cases; ++i) {
    const Case c = randomCase(rng);
    if (only && only->second != i) continue;
    checkCase(seed, i, c);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, ViewerProperties,
                         ::testing::Values(1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u),
                         [](const ::testing::TestParamInfo<uint32_t>& param) {
                           return "seed" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace tildeshow::test
