// The presenter: what it writes to bring a terminal to the machine's screen.

#include "term/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/screen_of_bytes.h"
#include "term/presenter_options.h"

namespace tildeshow {
namespace {

ScreenCells blank(uint8_t attribute) {
  ScreenCells cells;
  cells.fill(static_cast<uint16_t>(attribute << 8 | ' '));
  return cells;
}

uint16_t cellOf(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | character);
}

PresenterOptions optionsFor(ColourDepth depth, Charset charset = Charset::utf8) {
  PresenterOptions o;
  o.colours = depth;
  o.charset = charset;
  return o;
}

// A presenter that has already shown a blank 0x1F screen.
Presenter shownBlank(ColourDepth depth = ColourDepth::sixteen) {
  Presenter p(optionsFor(depth));
  p.frame(blank(0x1F), {0, 0});
  return p;
}

TEST(Presenter, FirstFrameClearsAndSendsEveryCell) {
  Presenter p(PresenterOptions{});
  const std::string out = p.frame(blank(0x1F), {24, 79});
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // Every one of the 2,000 blanks, and the cursor left at the bottom right.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenRows * kScreenColumns);
  EXPECT_TRUE(out.ends_with("\x1b[25;80H"));
}

TEST(Presenter, SendsOnlyWhatChanged) {
  Presenter p = shownBlank();
  ScreenCells cells = blank(0x1F);
  EXPECT_EQ(p.frame(cells, {0, 0}), "");  // nothing changed: nothing written

  cells[3 * 80 + 10] = cellOf('X', 0x1F);
  EXPECT_EQ(p.frame(cells, {0, 0}), "\x1b[4;11HX\x1b[1;1H");

  // Two cells three apart: the gap is written again rather than jumped.
  cells[5 * 80 + 10] = cellOf('A', 0x1F);
  cells[5 * 80 + 13] = cellOf('B', 0x1F);
  EXPECT_EQ(p.frame(cells, {0, 0}), "\x1b[6;11HA  B\x1b[1;1H");

  // A new attribute is set once for a run of cells.
  cells[7 * 80 + 0] = cellOf('r', 0x4E);
  cells[7 * 80 + 1] = cellOf('s', 0x4E);
  EXPECT_EQ(p.frame(cells, {0, 0}), "\x1b[8;1H\x1b[0;93;41mrs\x1b[1;1H");

  // Only the cursor moved.
  EXPECT_EQ(p.frame(cells, {23, 0}), "\x1b[24;1H");
}

TEST(Presenter, ColoursForEachKindOfTerminal) {
  struct Case {
    ColourDepth depth;
    uint8_t attribute;
    std::string style;
  };
  const Case cases[] = {
      {ColourDepth::sixteen, 0x1F, "\x1b[0;97;44m"},
      {ColourDepth::sixteen, 0x70, "\x1b[0;30;47m"},
      {ColourDepth::sixteen, 0x06, "\x1b[0;33;40m"},  // brown is ANSI yellow
      {ColourDepth::sixteen, 0x9E, "\x1b[0;93;44;5m"},
      {ColourDepth::eight, 0x1E, "\x1b[0;1;33;44m"},
      {ColourDepth::eight, 0x17, "\x1b[0;37;44m"},
      {ColourDepth::direct, 0x1E, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
      {ColourDepth::direct, 0xC6, "\x1b[0;38;2;170;85;0;48;2;170;0;0;5m"},
      {ColourDepth::monochrome, 0x07, "\x1b[0m"},
      {ColourDepth::monochrome, 0x0F, "\x1b[0;1m"},
      {ColourDepth::monochrome, 0x70, "\x1b[0;7m"},
      {ColourDepth::monochrome, 0x01, "\x1b[0;4m"},
      {ColourDepth::monochrome, 0x1F, "\x1b[0;1m"},
      {ColourDepth::monochrome, 0x87, "\x1b[0;5m"},
  };
  for (const Case& c : cases) {
    Presenter p(optionsFor(c.depth));
    EXPECT_EQ(p.styleOf(c.attribute), c.style) << int(c.attribute);
  }
}

TEST(Presenter, MonochromeInvisibleCellsShowBlank) {
  Presenter p = shownBlank(ColourDepth::monochrome);
  ScreenCells cells = blank(0x1F);
  cells[80] = cellOf('Q', 0x00);
  cells[81] = cellOf('R', 0x70);
  EXPECT_EQ(p.frame(cells, {0, 0}), "\x1b[2;1H\x1b[0m \x1b[0;7mR\x1b[1;1H");
}

// Every byte value on the screen reaches the terminal as its glyph: the
// output holds no control character but the ESC of its own sequences.
TEST(Presenter, EveryByteIsItsGlyphAndNoControlCharacterIsSent) {
  for (const Charset charset : {Charset::utf8, Charset::latin1, Charset::latin9, Charset::ascii}) {
    Presenter p(optionsFor(ColourDepth::sixteen, charset));
    p.frame(blank(0x07), {0, 0});
    ScreenCells cells = blank(0x07);
    std::string expected;
    for (int b = 0; b < 256; ++b) {
      cells[4 * 80 + b] = cellOf(static_cast<uint8_t>(b), 0x07);
      expected += glyphText(static_cast<uint8_t>(b), charset);
    }
    const std::string out = p.frame(cells, {0, 0});
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
      const auto c = static_cast<unsigned char>(out[i]);
      if (c == 0x1B) {
        ASSERT_EQ(out[i + 1], '[');
        i += 2;
        while (i < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[i])) || out[i] == ';'))
          ++i;
        ASSERT_TRUE(out[i] == 'H' || out[i] == 'm') << "sequence ending in " << out[i];
        continue;
      }
      ASSERT_GE(c, 0x20) << "control byte " << int(c);
      ASSERT_NE(c, 0x7F);
      if (charset == Charset::ascii) {
        ASSERT_LT(c, 0x80);
      } else if (charset != Charset::utf8) {
        ASSERT_FALSE(c >= 0x80 && c < 0xA0) << "C1 control byte " << int(c);
      }
      text += out[i];
    }
    EXPECT_EQ(text, expected);
  }
}

TEST(Presenter, CellsOutsideASmallerTerminalAreNotSent) {
  Presenter p(PresenterOptions{});
  p.setSize(23, 79);
  ScreenCells cells = blank(0x1F);
  cells[23 * 80 + 5] = cellOf('Z', 0x1F);
  cells[3 * 80 + 79] = cellOf('Z', 0x1F);
  const std::string out = p.frame(cells, {24, 79});
  EXPECT_EQ(out.find('Z'), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 23 * 79);
  EXPECT_TRUE(out.ends_with("\x1b[23;79H"));  // the cursor kept on screen
}

// A terminal of 24 rows shows the screen from its second row: the title row
// is not sent, the status line is the terminal's last row, and the cursor
// goes one row up.
TEST(Presenter, ATerminalOfTwentyFourRowsShowsRowsOneToTwentyFour) {
  Presenter p(PresenterOptions{});
  p.setSize(24, 80);
  EXPECT_EQ(p.firstRow(), 1);
  ScreenCells cells = blank(0x1F);
  cells[0 * 80 + 7] = cellOf('T', 0x1F);
  cells[1 * 80 + 0] = cellOf('D', 0x1F);
  cells[24 * 80 + 5] = cellOf('S', 0x1F);
  const std::string out = p.frame(cells, {22, 0});
  EXPECT_EQ(out.find('T'), std::string::npos);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[0;97;44mD", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 24 * 80 - 2);  // the last cell too
  EXPECT_TRUE(out.ends_with("\x1b[22;1H"));

  cells[24 * 80 + 6] = cellOf('s', 0x1F);
  EXPECT_EQ(p.frame(cells, {24, 7}), "\x1b[24;7Hs\x1b[24;8H");

  // A command's screen shows from the top row: a repaint with the title row
  // first and the status line left out; then back.
  p.showTopRow(true);
  EXPECT_EQ(p.firstRow(), 0);
  const std::string top = p.frame(cells, {0, 0});
  EXPECT_EQ(top.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(top.find('T'), std::string::npos);
  EXPECT_EQ(top.find('S'), std::string::npos);
  p.showTopRow(false);
  EXPECT_EQ(p.firstRow(), 1);
  EXPECT_EQ(p.frame(cells, {0, 0}).find('T'), std::string::npos);
  // Grown to 25 rows: the title row is the terminal's top row again.
  p.setSize(25, 80);
  EXPECT_EQ(p.firstRow(), 0);
  EXPECT_NE(p.frame(cells, {0, 0}).find("\x1b[1;1H       T"), std::string::npos);
}

// Drawing cells hides the cursor until it stands where the viewer left it;
// a frame that only moves the cursor leaves it shown.
TEST(Presenter, TheCursorIsHiddenWhileALongFrameDrawsCells) {
  PresenterOptions o;
  o.hideCursor = "<hide>";
  o.showCursor = "<show>";
  Presenter p(o);
  ScreenCells cells = blank(0x1F);
  const std::string first = p.frame(cells, {0, 0});
  ASSERT_GT(first.size(), kFrameDrawnWhole);
  EXPECT_EQ(first.rfind("<hide>\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_TRUE(first.ends_with("\x1b[1;1H<show>"));
  // A frame the terminal takes in one read is drawn whole before it is seen.
  cells[80] = cellOf('x', 0x1F);
  EXPECT_EQ(p.frame(cells, {1, 1}), "\x1b[2;1Hx\x1b[2;2H");
  EXPECT_EQ(p.frame(cells, {5, 5}), "\x1b[6;6H");
  // Rows of new text: the cursor goes while they are drawn, back after.
  for (int i = 160; i < 160 + 12 * 80; ++i)
    cells[i] = cellOf(static_cast<uint8_t>('a' + i % 26), 0x1F);
  const std::string rows = p.frame(cells, {3, 0});
  ASSERT_GT(rows.size(), kFrameDrawnWhole + 6);
  EXPECT_EQ(rows.rfind("<hide>", 0), 0u);
  EXPECT_TRUE(rows.ends_with("<show>"));
}

TEST(Presenter, AdoptedScreenSendsOnlyLaterChanges) {
  Presenter p = shownBlank();
  ScreenCells cells = blank(0x1F);
  p.adopt(cells, {2, 0});  // a program's output stands on the terminal now
  cells[2 * 80 + 0] = cellOf('P', 0x1F);
  EXPECT_EQ(p.frame(cells, {2, 1}), "\x1b[3;1H\x1b[0;97;44mP\x1b[3;2H");
  p.invalidate();
  EXPECT_EQ(p.frame(cells, {2, 1}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

}  // namespace
}  // namespace tildeshow

namespace tildeshow {
namespace {

void putText(ScreenCells& cells, int row, const std::string& text, uint8_t attribute) {
  for (size_t c = 0; c < text.size(); ++c)
    cells[row * 80 + c] = cellOf(static_cast<uint8_t>(text[c]), attribute);
}

TEST(Presenter, OnlyTheAttributesThatDifferAreChanged) {
  struct Case {
    uint8_t from, to;
    std::string change;
  };
  const Case cases[] = {
      {0x1F, 0x1E, "\x1b[93m"},     // the foreground only
      {0x1E, 0x9E, "\x1b[5m"},      // blink on
      {0x9E, 0x1F, "\x1b[97;25m"},  // foreground, blink off
      {0x1F, 0x70, "\x1b[30;47m"},
  };
  for (const Case& c : cases) {
    Presenter p(xtermPresenterOptions());
    ScreenCells cells = blank(c.from);
    cells[0] = cellOf('a', c.from);
    p.frame(cells, {0, 1});
    cells[1] = cellOf('b', c.to);
    EXPECT_EQ(p.frame(cells, {0, 2}), c.change + "b") << int(c.from) << " to " << int(c.to);
  }
}

// What SGR sequences leave set, as a terminal keeps it.
struct SgrState {
  int foreground = -1, background = -1;  // -1: the default; 0x1000000 | RGB direct
  bool bold = false, underline = false, reverse = false, blink = false;
  friend bool operator==(const SgrState&, const SgrState&) = default;

  void apply(const std::string& parameters) {
    std::vector<int> p;
    for (std::size_t i = 0; i <= parameters.size();) {
      const std::size_t end = std::min(parameters.find(';', i), parameters.size());
      p.push_back(end > i ? std::stoi(parameters.substr(i, end - i)) : 0);
      i = end + 1;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        *this = SgrState{};
      } else if (v == 1 || v == 22) {
        bold = v == 1;
      } else if (v == 4 || v == 24) {
        underline = v == 4;
      } else if (v == 7 || v == 27) {
        reverse = v == 7;
      } else if (v == 5 || v == 25) {
        blink = v == 5;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        (v == 38 ? foreground : background) = 0x1000000 | p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
        i += 4;
      } else if (v >= 30 && v <= 37) {
        foreground = v - 30;
      } else if (v >= 90 && v <= 97) {
        foreground = v - 90 + 8;
      } else if (v == 39) {
        foreground = -1;
      } else if (v >= 40 && v <= 47) {
        background = v - 40;
      } else if (v == 49) {
        background = -1;
      } else {
        ADD_FAILURE() << "an SGR parameter " << v;
      }
    }
  }
};

// The SGR parameters of a terminal that has no way to end an attribute but
// the reset (vt100's entry, the Linux console's bold and blink).
std::bitset<128> withoutEnds() {
  std::bitset<128> p;
  for (const int v : {0, 1, 4, 5, 7}) p.set(v);
  for (int v = 30; v <= 47; ++v) p.set(v);
  return p;
}

// Every attribute after every other, at every colour depth, with every SGR
// parameter or only the resets: the short change the presenter sends
// between two leaves the terminal in the state the whole sequence of the
// second gives, and uses no parameter the terminal lacks.
TEST(Presenter, EveryChangeOfAttributesLeavesWhatTheWholeSequenceSets) {
  for (const auto& [taken, name] :
       {std::pair{std::bitset<128>().set(), "every parameter"}, {withoutEnds(), "no ends"}})
    for (const ColourDepth depth :
         {ColourDepth::monochrome, ColourDepth::eight, ColourDepth::sixteen, ColourDepth::direct}) {
      SCOPED_TRACE(std::string(name) + ", depth " + std::to_string(static_cast<int>(depth)));
      PresenterOptions options = xtermPresenterOptions();
      options.colours = depth;
      options.sgrParameters = taken;
      Presenter p(options);
      std::array<SgrState, 256> whole;
      for (int a = 0; a < 256; ++a) {
        const std::string style(p.styleOf(static_cast<uint8_t>(a)));
        whole[a].apply(style.substr(2, style.size() - 3));
      }
      // The terminal's state at each cell as the frames write it.
      SgrState now;
      int row = 0, column = 0;
      // Cell n of the sequence a0 b0 a0 b1 ... a255 b255, a screen at a time.
      constexpr int kCells = kScreenRows * kScreenColumns;
      constexpr int kPairs = 256 * 256;
      for (int first = 0; first < 2 * kPairs; first += kCells) {
        ScreenCells cells;
        for (int i = 0; i < kCells; ++i) {
          const int n = (first + i) % (2 * kPairs);
          const int attribute = n % 2 == 0 ? n / 2 / 256 : n / 2 % 256;
          cells[static_cast<std::size_t>(i)] = cellOf('x', static_cast<uint8_t>(attribute));
        }
        const std::string out = p.frame(cells, {0, 0});
        for (std::size_t i = 0; i < out.size();) {
          if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t j = i + 2;
            // Parameters, and the "?" of a private mode (the cursor hidden
            // while the frame draws).
            while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) ||
                                      out[j] == ';' || out[j] == '?'))
              ++j;
            ASSERT_LT(j, out.size());
            const std::string parameters = out.substr(i + 2, j - i - 2);
            if (out[j] == 'm') {
              for (std::size_t at = 0; at <= parameters.size();) {
                const std::size_t end = std::min(parameters.find(';', at), parameters.size());
                const int v = end > at ? std::stoi(parameters.substr(at, end - at)) : 0;
                ASSERT_TRUE(v >= 128 || taken[static_cast<std::size_t>(v)] ||
                            depth == ColourDepth::direct)
                    << "parameter " << v << " in " << parameters;
                at = end + 1;
              }
              now.apply(parameters);
            } else if (out[j] == 'H') {
              row = column = 0;
              std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
              row = std::max(row - 1, 0);
              column = std::max(column - 1, 0);
            } else if (out[j] == 'C') {
              column += parameters.empty() ? 1 : std::stoi(parameters);
            }
            i = j + 1;
          } else if (out[i] == '\r') {
            column = 0;
            ++i;
          } else if (out[i] == '\n') {
            ++row;
            ++i;
          } else {
            const int at = row * kScreenColumns + column++;
            ASSERT_LT(at, kCells);
            const auto attribute = static_cast<uint8_t>(cells[static_cast<std::size_t>(at)] >> 8);
            ASSERT_EQ(now, whole[attribute]) << "attribute " << int(attribute) << " at cell " << at
                                             << " of the screen from " << first;
            ++i;
          }
        }
      }
    }
}

// A change that would need a parameter the terminal lacks is sent whole,
// and a part whose parameter it lacks is left out; a terminal without SGR
// gets none.
TEST(Presenter, OnlyTheParametersTheTerminalTakes) {
  PresenterOptions options = xtermPresenterOptions();
  options.colours = ColourDepth::eight;
  options.sgrParameters = withoutEnds();
  options.sgrParameters.reset(5);  // no blink either
  Presenter p(options);
  EXPECT_EQ(p.styleOf(0x9E), "\x1b[0;1;33;44m");
  ScreenCells cells = blank(0x9E);
  cells[0] = cellOf('a', 0x9E);
  p.frame(cells, {0, 1});
  cells[1] = cellOf('b', 0x17);  // bold off: no 22, so from the reset
  EXPECT_EQ(p.frame(cells, {0, 2}), "\x1b[0;37;44mb");
  cells[2] = cellOf('c', 0x1F);  // bold on again: the one part
  EXPECT_EQ(p.frame(cells, {0, 3}), "\x1b[1mc");

  options.sgrParameters.reset();
  Presenter none(options);
  ScreenCells colours = blank(0x1F);
  colours[81] = cellOf('x', 0x4E);
  const std::string out = none.frame(colours, {0, 0});
  EXPECT_EQ(out.find('m'), std::string::npos) << out;
  EXPECT_NE(out.find('x'), std::string::npos);
}

// A blank is not sent again only where the terminal shows it in the same
// style already: a window cleared in another foreground (0x1F to 0x1E) is
// sent again, so every cell holds the attribute the machine has; blanks the
// terminal cannot tell apart (monochrome 0x07 and 0x03) are not.
TEST(Presenter, ABlankCellTakesItsOwnAttribute) {
  struct Case {
    ColourDepth depth;
    uint8_t from, to;
    bool sent;
  };
  const Case cases[] = {
      {ColourDepth::sixteen, 0x1F, 0x1E, true},     {ColourDepth::sixteen, 0x1F, 0x1F, false},
      {ColourDepth::monochrome, 0x07, 0x0F, true},  {ColourDepth::monochrome, 0x0F, 0x01, true},
      {ColourDepth::monochrome, 0x07, 0x03, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    ScreenCells cells = blank(c.from);
    for (int i = 80; i < 24 * 80; ++i) cells[i] = cellOf(' ', c.to);
    PresenterOptions options = xtermPresenterOptions();
    options.colours = c.depth;
    Presenter xterm(options);
    xterm.frame(blank(c.from), {0, 0});
    EXPECT_EQ(!xterm.frame(cells, {0, 0}).empty(), c.sent);
    EXPECT_EQ(xterm.frame(cells, {0, 0}), "");
    if (!c.sent) continue;
    // With whole sequences, each cell read back holds the new one.
    Presenter plain(optionsFor(c.depth));
    test::ScreenOfBytes screen;
    screen.feed(plain.frame(blank(c.from), {0, 0}));
    screen.feed(plain.frame(cells, {0, 0}));
    const std::string style(plain.styleOf(c.to));
    for (int i = 80; i < 24 * 80; ++i)
      ASSERT_EQ(screen.cells[i], style.substr(2, style.size() - 3) + ": ") << "cell " << i;
  }
}

// The machine scrolled its text window up a row: the terminal scrolls the
// same rows, and only the new bottom row and what else changed are sent.
TEST(Presenter, AWindowScrollIsSentAsAScrollOfThatRegion) {
  Presenter p(xtermPresenterOptions());
  ScreenCells cells = blank(0x1F);
  for (int r = 1; r <= 23; ++r)
    putText(cells, r, "line " + std::to_string(r) + " of the text", 0x1F);
  putText(cells, 24, "status 01", 0x70);
  p.frame(cells, {24, 9});

  for (int r = 1; r < 23; ++r)
    for (int c = 0; c < 80; ++c) cells[r * 80 + c] = cells[(r + 1) * 80 + c];
  for (int c = 0; c < 80; ++c) cells[23 * 80 + c] = cellOf(' ', 0x1F);
  putText(cells, 23, "line 24 comes in", 0x1F);
  putText(cells, 24, "status 02", 0x70);
  const WindowScroll up{{1, 0, 23, 79}, 1, true};
  const std::string out = p.frame(cells, {24, 9}, std::span(&up, 1));
  EXPECT_EQ(out.rfind("\x1b[2;24r", 0), 0u) << out;  // the region, then the scroll
  EXPECT_NE(out.find("\x1b[24;1H\nline 24 comes in"), std::string::npos) << out;
  EXPECT_EQ(out.find("line 5 "), std::string::npos) << "a moved row was sent again: " << out;
  EXPECT_LT(out.size(), 60u) << out;

  // The region stays set for the next scroll; it is given back once.
  const std::string again = p.frame(cells, {24, 9}, std::span(&up, 1));
  EXPECT_EQ(again.find("r"), std::string::npos) << again;
  EXPECT_EQ(p.releaseScrollRegion(), "\x1b[1;25r\x1b[25;10H");
  EXPECT_EQ(p.releaseScrollRegion(), "");
}

// On a terminal of 24 rows the same window is the terminal's rows 1 to 22.
TEST(Presenter, AWindowScrollOnTwentyFourRowsIsOneRowUp) {
  Presenter p(xtermPresenterOptions());
  p.setSize(24, 80);
  ScreenCells cells = blank(0x1F);
  for (int r = 1; r <= 23; ++r)
    putText(cells, r, "line " + std::to_string(r) + " of the text", 0x1F);
  p.frame(cells, {24, 0});
  for (int r = 1; r < 23; ++r)
    for (int c = 0; c < 80; ++c) cells[r * 80 + c] = cells[(r + 1) * 80 + c];
  for (int c = 0; c < 80; ++c) cells[23 * 80 + c] = cellOf(' ', 0x1F);
  putText(cells, 23, "line 24 comes in", 0x1F);
  const WindowScroll up{{1, 0, 23, 79}, 1, true};
  const std::string out = p.frame(cells, {24, 0}, std::span(&up, 1));
  EXPECT_EQ(out.rfind("\x1b[1;23r", 0), 0u) << out;
  EXPECT_NE(out.find("\x1b[23;1H\nline 24 comes in"), std::string::npos) << out;
  EXPECT_EQ(p.releaseScrollRegion(), "\x1b[1;24r\x1b[24;1H");
  // A window that takes in the title row is not the terminal's to scroll.
  const WindowScroll whole{{0, 0, 23, 79}, 1, true};
  EXPECT_EQ(p.frame(cells, {24, 0}, std::span(&whole, 1)).find('r'), std::string::npos);
}

// Without the terminal's help the same scroll is sent as cells, and a
// scroll that every row overwrites anyway is not sent.
TEST(Presenter, AScrollIsSentOnlyWhereTheTerminalCanAndItPays) {
  ScreenCells before = blank(0x1F);
  for (int r = 1; r <= 23; ++r) putText(before, r, "old " + std::to_string(r), 0x1F);
  ScreenCells after = blank(0x1F);
  for (int r = 1; r <= 23; ++r) putText(after, r, "new " + std::to_string(r), 0x1F);
  const WindowScroll up{{1, 0, 23, 79}, 1, true};

  const auto newWords = [](const std::string& out) {
    int words = 0;
    for (size_t at = out.find("new"); at != std::string::npos; at = out.find("new", at + 1))
      ++words;
    return words;
  };
  // A terminal without a scroll region: the frame is sent as if the machine
  // had not scrolled at all, every row as cells.
  Presenter plain(PresenterOptions{});
  Presenter plainUnscrolled(PresenterOptions{});
  plain.frame(before, {0, 0});
  plainUnscrolled.frame(before, {0, 0});
  const std::string cellsOnly = plain.frame(after, {0, 0}, std::span(&up, 1));
  EXPECT_EQ(cellsOnly, plainUnscrolled.frame(after, {0, 0}));
  EXPECT_EQ(newWords(cellsOnly), 23) << cellsOnly;

  Presenter capable(xtermPresenterOptions());
  capable.frame(before, {0, 0});
  const std::string out = capable.frame(after, {0, 0}, std::span(&up, 1));
  EXPECT_EQ(out.find("\x1b[2;24r"), std::string::npos) << out;
  // Each row's first word is sent where it stands.
  EXPECT_EQ(newWords(out), 23) << out;
}

// Two presenters on the same frames: one told which rows changed, one that
// looks at every row.
struct ToldAndLooking {
  explicit ToldAndLooking(const PresenterOptions& options) : told(options), looking(options) {}
  Presenter told;
  Presenter looking;
  ScreenCells before = blank(0);

  void step(const ScreenCells& cells, std::span<const WindowScroll> scrolls,
            CursorPosition cursor) {
    uint32_t changed = 0;
    for (int r = 0; r < kScreenRows; ++r)
      if (!std::equal(cells.begin() + r * 80, cells.begin() + r * 80 + 80, before.begin() + r * 80))
        changed |= uint32_t{1} << r;
    before = cells;
    const std::string expected = looking.frame(cells, cursor, scrolls);
    std::string out;
    told.appendFrame(out, cells, cursor, scrolls, changed);
    EXPECT_EQ(out, expected);
  }
};

// Told which rows changed, the presenter looks at those and at the rows it
// is not sure of (a scroll moved them, a cell it could not send): the bytes
// are those of a presenter that looks at every row.
TEST(Presenter, FramesToldTheChangedRowsSendWhatFullComparesSend) {
  ToldAndLooking p(xtermPresenterOptions());
  ScreenCells cells = blank(0x1F);
  for (int r = 1; r <= 23; ++r)
    putText(cells, r, "line " + std::to_string(r) + " of the text, long enough to scroll", 0x1F);
  std::fill(cells.begin() + 24 * 80, cells.end(), cellOf(' ', 0x70));
  putText(cells, 24, "status", 0x70);
  p.step(cells, {}, {24, 79});
  const WindowScroll up{{1, 0, 23, 79}, 1, true};
  const WindowScroll down{{1, 0, 23, 79}, 1, false};
  for (int i = 0; i < 4; ++i) {
    // The rows move up, the new one comes in at the bottom.
    std::copy(cells.begin() + 2 * 80, cells.begin() + 24 * 80, cells.begin() + 80);
    std::fill(cells.begin() + 23 * 80, cells.begin() + 24 * 80, cellOf(' ', 0x1F));
    putText(cells, 23, "new line " + std::to_string(i), 0x1F);
    p.step(cells, std::span(&up, 1), {24, 79});
  }
  // The rows at the bottom blank before and after: their cells did not
  // change, but the row the terminal brings in is blank in the status
  // line's colours, the last it was sent.
  std::fill(cells.begin() + 21 * 80, cells.begin() + 24 * 80, cellOf(' ', 0x1F));
  cells[24 * 80 + 70] = cellOf('9', 0x70);
  p.step(cells, {}, {24, 79});
  std::copy(cells.begin() + 2 * 80, cells.begin() + 24 * 80, cells.begin() + 80);
  p.step(cells, std::span(&up, 1), {24, 79});
  std::copy_backward(cells.begin() + 80, cells.begin() + 23 * 80, cells.begin() + 24 * 80);
  std::fill(cells.begin() + 80, cells.begin() + 2 * 80, cellOf(' ', 0x2E));
  putText(cells, 1, "back on top", 0x2E);
  p.step(cells, std::span(&down, 1), {1, 0});
  p.told.invalidate();
  p.looking.invalidate();
  p.step(cells, {}, {1, 0});

  // A terminal that cannot take its last cell leaves it unsent every frame.
  PresenterOptions lastCellScrolls = xtermPresenterOptions();
  lastCellScrolls.lastCellWritable = false;
  ToldAndLooking q(lastCellScrolls);
  q.step(cells, {}, {0, 0});
  cells[24 * 80 + 79] = cellOf('?', 0x70);
  q.step(cells, {}, {0, 0});
  q.step(cells, {}, {0, 0});
}

}  // namespace
}  // namespace tildeshow
