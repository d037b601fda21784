// The only file that includes <term.h>: its capability macros would clash
// with ordinary names elsewhere.
#include "term/terminfo.h"

// clang-format off
// Before <term.h>, whose capability macros (tab, for one) would rename its keys.
#include "platform/scan_codes.h"
// clang-format on

#include <curses.h>
#include <term.h>

#include <algorithm>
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

// A string capability's value: empty where the entry has none or cancels it.
std::string text(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// The same with the padding it asks for expanded.
std::string padded(const char* s) {
  return withPadding(text(s).c_str());
}

// One the database has no variable for, by its name.
std::string stringCap(const char* name) {
  return text(tigetstr(name));
}

constexpr KeyEvent plain(PcKey k) {
  return {0x00, scanOf(k)};
}
constexpr KeyEvent withCtrl(PcKey k) {
  return {0x00, rowOf(k).ctrl};
}

// The key strings of the entry set up, read from its variables (a name is
// looked up only for the extended ones): a name lookup for each of some
// sixty keys would cost more than reading the entry. Empty key: one
// function 00h never returns.
std::vector<KeyString> keyCapabilities() {
  const struct {
    const char* bytes;
    std::optional<KeyEvent> key;
  } named[] = {
      {key_up, plain(PcKey::up)},
      {key_down, plain(PcKey::down)},
      {key_left, plain(PcKey::left)},
      {key_right, plain(PcKey::right)},
      {key_home, plain(PcKey::home)},
      {key_end, plain(PcKey::end)},
      {key_ppage, plain(PcKey::pgUp)},
      {key_npage, plain(PcKey::pgDn)},
      {key_ic, plain(PcKey::ins)},
      {key_dc, plain(PcKey::del)},
      {key_btab, kBackTab},
      // Shifted grey keys give their plain codes; with Ctrl some have codes of their own.
      {key_sleft, plain(PcKey::left)},
      {key_sright, plain(PcKey::right)},
      {key_shome, plain(PcKey::home)},
      {key_send, plain(PcKey::end)},
      {tigetstr("kLFT5"), withCtrl(PcKey::left)},
      {tigetstr("kRIT5"), withCtrl(PcKey::right)},
      {tigetstr("kHOM5"), withCtrl(PcKey::home)},
      {tigetstr("kEND5"), withCtrl(PcKey::end)},
      {tigetstr("kPRV5"), withCtrl(PcKey::pgUp)},
      {tigetstr("kNXT5"), withCtrl(PcKey::pgDn)},
      {tigetstr("kUP5"), std::nullopt},
      {tigetstr("kDN5"), std::nullopt},
      {key_f11, std::nullopt},
      {key_f12, std::nullopt},
  };
  std::vector<KeyString> keys;
  const auto add = [&keys](const char* bytes, std::optional<KeyEvent> key) {
    if (const std::string b = text(bytes); !b.empty()) keys.push_back({b, key});
  };
  for (const auto& k : named) add(k.bytes, k.key);
  // The xterm convention of the database: kf13 on are F1 on with Shift,
  // kf25 on with Ctrl, kf49 on with Alt.
  const std::array<std::array<const char*, 10>, 4> sets = {{
      {key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10},
      {key_f13, key_f14, key_f15, key_f16, key_f17, key_f18, key_f19, key_f20, key_f21, key_f22},
      {key_f25, key_f26, key_f27, key_f28, key_f29, key_f30, key_f31, key_f32, key_f33, key_f34},
      {key_f49, key_f50, key_f51, key_f52, key_f53, key_f54, key_f55, key_f56, key_f57, key_f58},
  }};
  for (std::size_t set = 0; set < sets.size(); ++set)
    for (int i = 0; i < 10; ++i) {
      const PcKeyRow& f = rowOf(functionKey(i + 1));
      const uint8_t scans[4] = {f.plain, f.shift, f.ctrl, f.alt};
      add(sets[set][static_cast<std::size_t>(i)], KeyEvent{0x00, scans[set]});
    }
  return keys;
}

constexpr std::string_view kAnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";

// The SGR parameters of the entry set up: those of every string that sets
// or ends an attribute the presenter uses, with each parameter it takes.
SgrParameters entrySgrParameters(int colours) {
  SgrParameters p;
  for (const char* s :
       {exit_attribute_mode, enter_bold_mode, enter_underline_mode, exit_underline_mode,
        enter_reverse_mode, enter_standout_mode, exit_standout_mode, enter_blink_mode, orig_pair})
    p |= sgrParametersOf(text(s));
  const std::string sgr = text(set_attributes);
  for (int on = 0; on < 9 && !sgr.empty(); ++on) {
    long flags[9] = {};
    flags[on] = 1;
    if (const char* s = tparm(sgr.c_str(), flags[0], flags[1], flags[2], flags[3], flags[4],
                              flags[5], flags[6], flags[7], flags[8]))
      p |= sgrParametersOf(s);
  }
  // The colours the presenter sends: the first 16 at most.
  for (const char* cap : {set_a_foreground, set_a_background}) {
    const std::string setColour = text(cap);
    for (long c = 0; c < std::min(colours, 16) && !setColour.empty(); ++c)
      if (const char* s = tparm(setColour.c_str(), c, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L))
        p |= sgrParametersOf(s);
  }
  return p;
}

// The names of terminals that take no cursor addressing: where the
// database lacks them, the built-in description does not fit them either.
bool namesAPlainTerminal(std::string_view term) {
  return term == "dumb" || term == "unknown";
}

}  // namespace

SgrParameters sgrParametersOf(std::string_view s) {
  SgrParameters p;
  for (std::size_t at = s.find("\x1b["); at != std::string_view::npos;
       at = s.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
    if (end >= s.size() || s[end] != 'm') continue;
    int value = 0;
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (s[i] == ';' || s[i] == 'm') {
        if (value < static_cast<int>(p.size())) p.set(static_cast<std::size_t>(value));
        value = 0;
      } else {
        value = std::min(value * 10 + (s[i] - '0'), 1000);
      }
    }
  }
  return p;
}

bool addressesCursor(const TerminalDescription& d) {
  return d.builtIn || !d.cursorAddress.empty();
}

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
  // xterm's own, which also keep the window title on its title stack.
  d.enterFullScreen = "\x1b[?1049h\x1b[22;0;0t";
  d.exitFullScreen = "\x1b[?1049l\x1b[23;0;0t";
  d.askCursor = "\x1b[6n";
  d.sgrParameters.set();
  return d;
}

namespace {

// Where the database has no entry for TERM.
TerminalDescription withoutEntry() {
  const char* term = std::getenv("TERM");
  TerminalDescription d =
      term != nullptr && namesAPlainTerminal(term) ? TerminalDescription() : builtInDescription();
  d.missing = term == nullptr || *term == '\0' ? std::string("TERM is not set")
                                               : "no terminfo entry for TERM=" + std::string(term);
  return d;
}

}  // namespace

TerminalDescription describeTerminal(int fd) {
  int error = 0;
  // One description made in place, where it is returned.
  if (setupterm(nullptr, fd, &error) != OK) return withoutEntry();
  TerminalDescription d;
  d.found = true;
  d.colours = std::max(tigetnum("colors"), 0);  // not max_colors, which is clamped to a short
  // The strings sent as they are, and those for tparm (cup, cuf, csr, indn)
  // or asked (u7), kept without their padding expanded.
  using D = TerminalDescription;
  struct Capability {
    std::string D::*field;
    const char* value;
  };
  const Capability sent[] = {
      {&D::clearScreen, clear_screen},
      {&D::bellBytes, bell},
      {&D::autoMarginsOff, exit_am_mode},
      {&D::autoMarginsOn, enter_am_mode},
      {&D::resetAttributes, exit_attribute_mode},
      {&D::carriageReturn, carriage_return},
      {&D::cursorDown, cursor_down},
      {&D::cursorUp, cursor_up},
      {&D::cursorRight, cursor_right},
      {&D::clearToLineEnd, clr_eol},
      {&D::scrollForward, scroll_forward},
      {&D::scrollReverse, scroll_reverse},
      {&D::saveCursor, save_cursor},
      {&D::restoreCursor, restore_cursor},
      {&D::hideCursor, cursor_invisible},
      {&D::showCursor, cursor_normal},
      {&D::enterFullScreen, enter_ca_mode},
      {&D::exitFullScreen, exit_ca_mode},
  };
  const Capability kept[] = {
      {&D::cursorAddress, cursor_address},
      {&D::parmRight, parm_right_cursor},
      {&D::changeScrollRegion, change_scroll_region},
      {&D::askCursor, user7},
      {&D::parmScrollForward, parm_index},
  };
  for (const Capability& c : sent) d.*c.field = padded(c.value);
  for (const Capability& c : kept) d.*c.field = text(c.value);
  const bool autoMargins = auto_right_margin > 0;
  const bool newlineGlitch = eat_newline_glitch > 0;
  d.lastCellWritable = !autoMargins || newlineGlitch || !d.autoMarginsOff.empty();
  d.eraseTakesBackground = back_color_erase > 0;
  // The window title: the status line where it is one (a tsl that takes the
  // status line's column is not a window title); else the extended TS, or
  // xterm's own title where the entry says it speaks xterm's extensions (XT,
  // as tmux reads it): xterm's entries carry no tsl.
  if (has_status_line > 0 && text(to_status_line).find('%') == std::string::npos) {
    d.toStatusLine = padded(to_status_line);
    d.fromStatusLine = padded(from_status_line);
  } else if (const std::string ts = stringCap("TS");
             !ts.empty() && ts.find('%') == std::string::npos) {
    d.toStatusLine = ts;
    d.fromStatusLine = "\x07";
  } else if (tigetflag("XT") > 0) {
    d.toStatusLine = "\x1b]2;";
    d.fromStatusLine = "\x07";
  }
  d.sgrParameters = entrySgrParameters(d.colours);
  d.keys = keyCapabilities();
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

std::string scrollUp(const TerminalDescription& d, int count) {
  if (d.builtIn) return "\x1b[" + std::to_string(count) + "S";
  if (d.parmScrollForward.empty()) return {};
  const char* s =
      tparm(d.parmScrollForward.c_str(), static_cast<long>(count), 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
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
