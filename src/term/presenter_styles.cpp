// The presenter's styles: the SGR sequence of each PC attribute at the
// terminal's colour depth, the glyph of each byte, and the shortest change
// from one attribute to the next.
#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "term/presenter.h"

namespace tildeshow {
namespace {

// ASCII stand-ins for the glyphs, for terminals whose character set is not UTF-8.
constexpr char kAsciiGlyphs[] =
    " oov+++**oomfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOdafen=+><()/~o..vn2# ";
static_assert(sizeof(kAsciiGlyphs) == 256 + 1);
static_assert([] {
  for (int i = 0; i < 256; ++i)
    if (kAsciiGlyphs[i] < 0x20 || kAsciiGlyphs[i] > 0x7E) return false;
  return true;
}());

// The VGA palette, and the ANSI colour number of each PC colour 0-7.
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

std::string rgb(uint32_t c) {
  return std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
         std::to_string(c & 0xFF);
}

// The SGR parameters of an attribute, after the reset "0", by what they set
// (foreground, background, bold, underline, reverse, blink), and a number
// for each: 0 where it is not set, the same number for the same text.
std::array<std::string, 6> partsOf(uint8_t attribute, ColourDepth depth, bool& invisible,
                                   std::array<uint8_t, 6>& ids) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const bool blink = attribute & 0x80;
  std::array<std::string, 6> p;
  invisible = false;
  ids = {};
  switch (depth) {
    case ColourDepth::monochrome:
      // A monochrome adapter: black on black is invisible, 0x70 reverse,
      // foreground 1 underlined, anything else normal; bit 3 bright.
      if ((attribute & 0x77) == 0x00) {
        invisible = true;
        return p;
      }
      if (attribute & 0x08) p[2] = "1";
      if ((attribute & 0x77) == 0x70) {
        p[4] = "7";
      } else if ((attribute & 0x07) == 0x01) {
        p[3] = "4";
      }
      break;
    case ColourDepth::eight:
      if (fg >= 8) p[2] = "1";
      p[0] = std::to_string(30 + kAnsiOfPc[fg & 7]);
      p[1] = std::to_string(40 + kAnsiOfPc[bg]);
      ids[0] = static_cast<uint8_t>((fg & 7) + 1);
      ids[1] = static_cast<uint8_t>(bg + 1);
      break;
    case ColourDepth::sixteen:
      p[0] = std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
      p[1] = std::to_string(40 + kAnsiOfPc[bg]);
      ids[0] = static_cast<uint8_t>(fg + 1);
      ids[1] = static_cast<uint8_t>(bg + 1);
      break;
    case ColourDepth::direct:
      p[0] = "38;2;" + rgb(kVgaRgb[fg]);
      p[1] = "48;2;" + rgb(kVgaRgb[bg]);
      ids[0] = static_cast<uint8_t>(fg + 1);
      ids[1] = static_cast<uint8_t>(bg + 1);
      break;
  }
  if (blink) p[5] = "5";
  // Bold, underline, reverse and blink each have one text.
  for (std::size_t k = 2; k < p.size(); ++k) ids[k] = p[k].empty() ? 0 : 1;
  return p;
}

// The parameters that turn each kind of attribute off again.
constexpr std::array<std::string_view, 6> kPartOff = {"39", "49", "22", "24", "27", "25"};
}  // namespace

std::string glyphText(uint8_t byte, bool utf8) {
  if (!utf8) return std::string(1, kAsciiGlyphs[byte]);
  return utf8::encode(kCp437Glyphs[byte]);
}

Presenter::Presenter(PresenterOptions options) : options_(std::move(options)) {
  for (int a = 0; a < 256; ++a) {
    bool invisible = false;
    parts_[a] = partsOf(static_cast<uint8_t>(a), options_.colours, invisible, partIds_[a]);
    for (std::size_t k = 0; k < partIds_[a].size(); ++k)
      styleKey_[a] |= uint64_t{partIds_[a][k]} << (8 * k);
    std::string& style = styles_[a];
    style = "\x1b[0";
    for (const int k : {2, 4, 3, 0, 1, 5}) {
      if (parts_[a][k].empty()) continue;
      style += ';';
      style += parts_[a][k];
    }
    style += 'm';
    invisible_[a] = invisible;
    // A blank shows its background, unless it is underlined or reversed.
    const bool marked = !parts_[a][3].empty() || !parts_[a][4].empty();
    blankLook_[a] = marked                                                     ? 1000 + a
                    : options_.colours == ColourDepth::monochrome || invisible ? 0
                                                                               : (a >> 4) & 7;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string g = glyphText(static_cast<uint8_t>(b), options_.utf8);
    Glyph& glyph = glyphs_[b];
    glyph.size = static_cast<uint8_t>(std::min(g.size(), glyph.bytes.size()));
    std::copy_n(g.begin(), glyph.size, glyph.bytes.begin());
  }
}

void Presenter::setStyle(std::string& out, uint8_t attribute) {
  if (currentAttribute_ == attribute) return;
  const bool reset = currentAttribute_ == kResetState;
  const bool known = currentAttribute_ >= 0;
  // The terminal shows it so already (a reset sets nothing).
  if (known && (reset ? styleKey_[attribute] == 0 : sameStyle(currentAttribute_, attribute))) {
    currentAttribute_ = attribute;
    return;
  }
  const std::string& full = styles_[attribute];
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
    for (std::size_t k = 0; k < kPartOff.size(); ++k) {
      const uint8_t from = reset ? uint8_t{0} : partIds_[currentAttribute_][k];
      const uint8_t to = partIds_[attribute][k];
      if (to == from) continue;
      if (size > 2) add(";");
      add(to == 0 ? kPartOff[k] : std::string_view(parts_[attribute][k]));
    }
    add("m");
    if (size < full.size()) {
      out.append(change.data(), size);
      currentAttribute_ = attribute;
      return;
    }
  }
  out += full;
  currentAttribute_ = attribute;
}

}  // namespace tildeshow
