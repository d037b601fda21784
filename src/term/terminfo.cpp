// The only file that includes <term.h>: its capability macros would clash
// with ordinary names elsewhere.
#include "term/terminfo.h"

// clang-format off
// Before <term.h>, whose capability macros (tab, for one) would rename its keys.
#include "platform/scan_codes.h"
// clang-format on

#include <curses.h>
#include <term.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tildeshow {
namespace {

// tputs expands the padding a capability asks for ("$<5>"); it hands the
// bytes to a plain function, so they are gathered here.
std::string* g_gathered = nullptr;
int gather(int c) {
  g_gathered->push_back(static_cast<char>(c));
  return c;
}

std::string withPadding(const char* s) {
  std::string out;
  g_gathered = &out;
  tputs(s, 1, gather);
  g_gathered = nullptr;
  return out;
}

std::string stringCap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

struct NamedKey {
  const char* cap;
  std::optional<KeyEvent> key;  // empty: a key function 00h never returns
};

constexpr KeyEvent plain(PcKey k) {
  return {0x00, scanOf(k)};
}
constexpr KeyEvent withCtrl(PcKey k) {
  return {0x00, rowOf(k).ctrl};
}

std::vector<NamedKey> keyCapabilities() {
  std::vector<NamedKey> k = {
      {"kcuu1", plain(PcKey::up)},
      {"kcud1", plain(PcKey::down)},
      {"kcub1", plain(PcKey::left)},
      {"kcuf1", plain(PcKey::right)},
      {"khome", plain(PcKey::home)},
      {"kend", plain(PcKey::end)},
      {"kpp", plain(PcKey::pgUp)},
      {"knp", plain(PcKey::pgDn)},
      {"kich1", plain(PcKey::ins)},
      {"kdch1", plain(PcKey::del)},
      {"kcbt", kBackTab},
      // Shifted grey keys give their plain codes; with Ctrl some have codes of their own.
      {"kLFT", plain(PcKey::left)},
      {"kRIT", plain(PcKey::right)},
      {"kHOM", plain(PcKey::home)},
      {"kEND", plain(PcKey::end)},
      {"kLFT5", withCtrl(PcKey::left)},
      {"kRIT5", withCtrl(PcKey::right)},
      {"kHOM5", withCtrl(PcKey::home)},
      {"kEND5", withCtrl(PcKey::end)},
      {"kPRV5", withCtrl(PcKey::pgUp)},
      {"kNXT5", withCtrl(PcKey::pgDn)},
      {"kUP5", std::nullopt},
      {"kDN5", std::nullopt},
      {"kf11", std::nullopt},
      {"kf12", std::nullopt},
  };
  // The xterm convention of the database: kf13 on are F1 on with Shift,
  // kf25 on with Ctrl, kf49 on with Alt.
  static const std::array<std::string, 4 * 10> names = [] {
    std::array<std::string, 40> n;
    const int first[4] = {1, 13, 25, 49};
    for (int set = 0; set < 4; ++set)
      for (int i = 0; i < 10; ++i) n[set * 10 + i] = "kf" + std::to_string(first[set] + i);
    return n;
  }();
  for (int set = 0; set < 4; ++set)
    for (int i = 0; i < 10; ++i) {
      const PcKeyRow& f = rowOf(functionKey(i + 1));
      const uint8_t scans[4] = {f.plain, f.shift, f.ctrl, f.alt};
      k.push_back({names[set * 10 + i].c_str(), KeyEvent{0x00, scans[set]}});
    }
  return k;
}

constexpr std::string_view kAnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";

}  // namespace

TerminalDescription builtInDescription() {
  TerminalDescription d;
  d.builtIn = true;
  d.clearScreen = "\x1b[H\x1b[2J";
  d.bellBytes = "\a";
  d.autoMarginsOff = "\x1b[?7l";
  d.autoMarginsOn = "\x1b[?7h";
  d.resetAttributes = "\x1b[0m";
  d.lastCellWritable = true;  // margins switched off, and wrapping deferred as xterm does
  d.carriageReturn = "\r";
  d.cursorDown = "\n";
  d.cursorUp = "\x1b[A";
  d.cursorRight = "\x1b[C";
  d.clearToLineEnd = "\x1b[K";
  d.eraseTakesBackground = false;  // tmux and screen erase in the default colours
  d.scrollForward = "\n";
  d.scrollReverse = "\x1bM";
  d.saveCursor =
      "\x1b"
      "7";
  d.restoreCursor =
      "\x1b"
      "8";
  d.hideCursor = "\x1b[?25l";
  d.showCursor = "\x1b[?25h";
  return d;
}

TerminalDescription describeTerminal(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) {
    TerminalDescription d = builtInDescription();
    const char* term = std::getenv("TERM");
    d.missing = term == nullptr || *term == '\0'
                    ? std::string("TERM is not set")
                    : "no terminfo entry for TERM=" + std::string(term);
    return d;
  }
  TerminalDescription d;
  d.found = true;
  d.colours = std::max(tigetnum("colors"), 0);
  d.cursorAddress = stringCap("cup");
  d.clearScreen = withPadding(stringCap("clear").c_str());
  d.bellBytes = withPadding(stringCap("bel").c_str());
  d.autoMarginsOff = withPadding(stringCap("rmam").c_str());
  d.autoMarginsOn = withPadding(stringCap("smam").c_str());
  d.resetAttributes = withPadding(stringCap("sgr0").c_str());
  const bool autoMargins = tigetflag("am") > 0;
  const bool newlineGlitch = tigetflag("xenl") > 0;
  d.lastCellWritable = !autoMargins || newlineGlitch || !d.autoMarginsOff.empty();
  d.parmRight = stringCap("cuf");
  d.carriageReturn = withPadding(stringCap("cr").c_str());
  d.cursorDown = withPadding(stringCap("cud1").c_str());
  d.cursorUp = withPadding(stringCap("cuu1").c_str());
  d.cursorRight = withPadding(stringCap("cuf1").c_str());
  d.clearToLineEnd = withPadding(stringCap("el").c_str());
  d.eraseTakesBackground = tigetflag("bce") > 0;
  d.changeScrollRegion = stringCap("csr");
  d.scrollForward = withPadding(stringCap("ind").c_str());
  d.scrollReverse = withPadding(stringCap("ri").c_str());
  d.saveCursor = withPadding(stringCap("sc").c_str());
  d.restoreCursor = withPadding(stringCap("rc").c_str());
  d.hideCursor = withPadding(stringCap("civis").c_str());
  d.showCursor = withPadding(stringCap("cnorm").c_str());
  // A tsl that takes the status line's column is not a window title.
  if (tigetflag("hs") > 0 && stringCap("tsl").find('%') == std::string::npos) {
    d.toStatusLine = withPadding(stringCap("tsl").c_str());
    d.fromStatusLine = withPadding(stringCap("fsl").c_str());
  }
  for (const NamedKey& k : keyCapabilities()) {
    std::string bytes = stringCap(k.cap);
    if (!bytes.empty()) d.keys.push_back({std::move(bytes), k.key});
  }
  return d;
}

std::string moveCursor(const TerminalDescription& d, int row, int column) {
  // The cup of xterm, tmux, screen, the Linux console and nearly every other
  // terminal is formed here as tparm forms it, without its interpreter: a
  // frame moves the cursor many times.
  if (!d.cursorAddress.empty() && d.cursorAddress != kAnsiCursorAddress) {
    const char* s = tparm(d.cursorAddress.c_str(), static_cast<long>(row),
                          static_cast<long>(column), 0L, 0L, 0L, 0L, 0L, 0L, 0L);
    if (s != nullptr) return withPadding(s);
  }
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string moveRight(const TerminalDescription& d, int count) {
  if (count == 1 && !d.cursorRight.empty()) return d.cursorRight;
  if (d.builtIn) return "\x1b[" + std::to_string(count) + "C";
  if (d.parmRight.empty()) return {};
  const char* s =
      tparm(d.parmRight.c_str(), static_cast<long>(count), 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return s != nullptr ? withPadding(s) : std::string();
}

std::string scrollRegion(const TerminalDescription& d, int top, int bottom) {
  if (d.builtIn) return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
  if (d.changeScrollRegion.empty()) return {};
  const char* s = tparm(d.changeScrollRegion.c_str(), static_cast<long>(top),
                        static_cast<long>(bottom), 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return s != nullptr ? withPadding(s) : std::string();
}

}  // namespace tildeshow
