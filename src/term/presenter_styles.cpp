// The presenter's styles: the SGR sequence of each PC attribute at the
// terminal's colour depth, with the parameters the terminal takes, and the
// shortest change from one attribute to the next.
#include <algorithm>
#include <string_view>

#include "term/presenter.h"

namespace tildeshow {
namespace {

// The VGA palette, and the ANSI colour number of each PC colour 0-7.
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// A short text made at compile time.
struct Text {
  std::array<char, 16> c{};
  uint8_t n = 0;
  constexpr Text& operator<<(std::string_view s) {
    for (const char ch : s) c[n++] = ch;
    return *this;
  }
  constexpr Text& operator<<(int v) {
    if (v >= 100) c[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) c[n++] = static_cast<char>('0' + v / 10 % 10);
    c[n++] = static_cast<char>('0' + v % 10);
    return *this;
  }
  constexpr std::string_view view() const { return {c.data(), n}; }
};

constexpr std::size_t depthIndex(ColourDepth d) {
  return static_cast<std::size_t>(d);
}
constexpr std::array<ColourDepth, 4> kDepths = {ColourDepth::monochrome, ColourDepth::eight,
                                                ColourDepth::sixteen, ColourDepth::direct};
static_assert([] {
  for (std::size_t i = 0; i < kDepths.size(); ++i)
    if (depthIndex(kDepths[i]) != i) return false;
  return true;
}());

// The foreground (0) and background (1) parameters of each colour number
// (an id less one) at each depth.
using ColourTexts = std::array<std::array<Text, 16>, 2>;
constexpr ColourTexts colourTexts(ColourDepth depth) {
  ColourTexts t{};
  for (int c = 0; c < 16; ++c) {
    const uint32_t rgb = kVgaRgb[static_cast<std::size_t>(c)];
    const auto rgbText = [rgb](Text& x, std::string_view kind) {
      x << kind << ";2;" << static_cast<int>(rgb >> 16) << ";"
        << static_cast<int>((rgb >> 8) & 0xFF) << ";" << static_cast<int>(rgb & 0xFF);
    };
    const int ansi = kAnsiOfPc[static_cast<std::size_t>(c & 7)];
    switch (depth) {
      case ColourDepth::monochrome:
        break;
      case ColourDepth::eight:
        t[0][c] << 30 + ansi;
        t[1][c] << 40 + ansi;
        break;
      case ColourDepth::sixteen:
        t[0][c] << (c >= 8 ? 90 : 30) + ansi;
        t[1][c] << 40 + ansi;
        break;
      case ColourDepth::direct:
        rgbText(t[0][c], "38");
        rgbText(t[1][c], "48");
        break;
    }
  }
  return t;
}
constexpr std::array<ColourTexts, 4> kColourTexts = {
    colourTexts(kDepths[0]), colourTexts(kDepths[1]), colourTexts(kDepths[2]),
    colourTexts(kDepths[3])};

// Bold, underline, reverse and blink: one text each.
constexpr std::array<std::string_view, 6> kPartOn = {"", "", "1", "4", "7", "5"};

// An attribute's parameters, after the reset "0", by what they set
// (foreground, background, bold, underline, reverse, blink).
constexpr Presenter::StyleTable styleTable(ColourDepth depth) {
  Presenter::StyleTable t{};
  for (int attribute = 0; attribute < 256; ++attribute) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    auto& ids = t.partIds[static_cast<std::size_t>(attribute)];
    bool invisible = false;
    switch (depth) {
      case ColourDepth::monochrome:
        // A monochrome adapter: black on black is invisible, 0x70 reverse,
        // foreground 1 underlined, anything else normal; bit 3 bright.
        if ((attribute & 0x77) == 0x00) {
          invisible = true;
          break;
        }
        if (attribute & 0x08) ids[2] = 1;
        if ((attribute & 0x77) == 0x70) {
          ids[4] = 1;
        } else if ((attribute & 0x07) == 0x01) {
          ids[3] = 1;
        }
        break;
      case ColourDepth::eight:
        if (fg >= 8) ids[2] = 1;
        ids[0] = static_cast<uint8_t>((fg & 7) + 1);
        ids[1] = static_cast<uint8_t>(bg + 1);
        break;
      case ColourDepth::sixteen:
      case ColourDepth::direct:
        ids[0] = static_cast<uint8_t>(fg + 1);
        ids[1] = static_cast<uint8_t>(bg + 1);
        break;
    }
    if ((attribute & 0x80) && !invisible) ids[5] = 1;
    t.invisible[static_cast<std::size_t>(attribute)] = invisible;
  }
  return t;
}
constexpr std::array<Presenter::StyleTable, 4> kStyleTables = {
    styleTable(kDepths[0]), styleTable(kDepths[1]), styleTable(kDepths[2]), styleTable(kDepths[3])};

// The parameters that turn each kind of attribute off again.
constexpr std::array<std::string_view, 6> kPartOff = {"39", "49", "22", "24", "27", "25"};

// The number an SGR parameter text begins with.
constexpr std::size_t firstNumber(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

Presenter::Presenter(PresenterOptions options)
    : options_(std::move(options)),
      table_(kStyleTables[depthIndex(options_.colours)]),
      glyphs_(glyphsIn(options_.charset)) {
  const auto takes = [this](std::string_view text) {
    const std::size_t n = firstNumber(text);
    return n < options_.sgrParameters.size() && options_.sgrParameters[n];
  };
  attributesSent_ = options_.sgrParameters[0];
  for (std::size_t k = 0; k < partSent_.size(); ++k) {
    partEndSent_[k] = takes(kPartOff[k]);
    for (std::size_t id = 1; id < partSent_[k].size(); ++id)
      partSent_[k][id] = k >= 2 ? takes(kPartOn[k])
                                // Direct colour is the reader's own request (COLORTERM).
                                : options_.colours == ColourDepth::direct ||
                                      takes(partText(k, static_cast<uint8_t>(id)));
  }
  for (int a = 0; a < 256; ++a) {
    uint64_t key = 0;
    for (std::size_t k = 0; k < partSent_.size(); ++k) key |= uint64_t{sentId(a, k)} << (8 * k);
    sentKey_[static_cast<std::size_t>(a)] = key;
  }
}

std::string_view Presenter::partText(std::size_t k, uint8_t id) const {
  if (k >= 2) return kPartOn[k];
  return kColourTexts[depthIndex(options_.colours)][k][id - 1].view();
}

std::string_view Presenter::styleOf(uint8_t attribute) const {
  if (!attributesSent_) return {};
  MadeText& made = styleAt_[attribute];
  if (made.size == 0) {
    made.offset = static_cast<uint16_t>(stylesMade_.size());
    stylesMade_ += "\x1b[0";
    for (const std::size_t k : {2, 4, 3, 0, 1, 5}) {
      const uint8_t id = sentId(attribute, k);
      if (id == 0) continue;
      stylesMade_ += ';';
      stylesMade_ += partText(k, id);
    }
    stylesMade_ += 'm';
    made.size = static_cast<uint8_t>(stylesMade_.size() - made.offset);
  }
  return std::string_view(stylesMade_).substr(made.offset, made.size);
}

void Presenter::setStyle(std::string& out, uint8_t attribute) {
  if (currentAttribute_ == attribute) return;
  if (!attributesSent_) {
    currentAttribute_ = attribute;
    return;
  }
  const bool reset = currentAttribute_ == kResetState;
  const bool known = currentAttribute_ >= 0;
  // The terminal shows it so already (a reset sets nothing).
  if (known && (reset ? sentKey_[attribute] == 0 : sameStyle(currentAttribute_, attribute))) {
    currentAttribute_ = attribute;
    return;
  }
  const std::string_view full = styleOf(attribute);
  if (options_.attributeChanges && known) {
    // Only the parameters that differ, where that is shorter than the whole.
    // Six parameters of at most 16 characters (a direct colour) fit.
    std::array<char, 128> change;
    std::size_t size = 0;
    const auto add = [&](std::string_view text) {
      std::copy(text.begin(), text.end(), change.begin() + size);
      size += text.size();
    };
    add("\x1b[");
    bool takes = true;
    for (std::size_t k = 0; k < kPartOff.size(); ++k) {
      const uint8_t from = reset ? uint8_t{0} : sentId(currentAttribute_, k);
      const uint8_t to = sentId(attribute, k);
      if (to == from) continue;
      takes &= to != 0 || partEndSent_[k];
      if (size > 2) add(";");
      add(to == 0 ? kPartOff[k] : partText(k, to));
    }
    add("m");
    if (takes && size < full.size()) {
      out.append(change.data(), size);
      currentAttribute_ = attribute;
      return;
    }
  }
  out += full;
  currentAttribute_ = attribute;
}

}  // namespace tildeshow
