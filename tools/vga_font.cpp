// Makes the browser screen's 8x16 font: one glyph for every code page 437
// byte, taken by its Unicode code point from a VGA console font (PSF1 or
// PSF2 with a Unicode table, gzip-compressed as Debian ships them) and,
// for the glyphs that font lacks, from GNU Unifont's hex file.
//
// Usage: vga_font CONSOLE_FONT.psf.gz UNIFONT.hex OUT.bin OUT.cpp
// OUT.bin: 256 glyphs of 16 bytes, one byte a pixel row, the leftmost pixel
// in the high bit. OUT.cpp: the same bytes as tildeshow::web::kVgaFont.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kGlyphRows = 16;
constexpr int kGlyphs = 256;
using Glyph = std::array<uint8_t, kGlyphRows>;

struct Fault {
  std::string message;
};

std::vector<uint8_t> gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw Fault{"cannot read " + path};
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed) throw Fault{path + " is not a readable gzip file"};
  return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Decodes one UTF-8 sequence at `at`, moving past it.
char32_t utf8At(const std::vector<uint8_t>& b, std::size_t& at) {
  const uint8_t lead = b[at++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  while (extra-- > 0 && at < b.size()) cp = (cp << 6) | (b[at++] & 0x3F);
  return cp;
}

// The 8x16 glyphs of a console font by the code points its table gives them.
std::map<char32_t, Glyph> consoleGlyphs(const std::string& path) {
  const std::vector<uint8_t> b = gunzip(path);
  std::size_t glyphsAt = 0, tableAt = 0;
  uint32_t count = 0, glyphBytes = 0, height = 0, width = 8;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    count = (b[2] & 0x01) ? 512 : 256;
    if (!(b[2] & 0x02)) throw Fault{path + " has no Unicode table"};
    glyphBytes = height = b[3];
    glyphsAt = 4;
  } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572) {
    psf2 = true;
    glyphsAt = le32(b, 8);
    if (!(le32(b, 12) & 1)) throw Fault{path + " has no Unicode table"};
    count = le32(b, 16);
    glyphBytes = le32(b, 20);
    height = le32(b, 24);
    width = le32(b, 28);
  } else {
    throw Fault{path + " is not a PSF font"};
  }
  if (height != kGlyphRows || width != 8 || glyphBytes != kGlyphRows)
    throw Fault{path + " is not an 8x16 font"};
  tableAt = glyphsAt + std::size_t{count} * glyphBytes;
  if (tableAt > b.size()) throw Fault{path + " is cut short"};

  std::map<char32_t, Glyph> glyphs;
  std::size_t at = tableAt;
  for (uint32_t g = 0; g < count && at < b.size(); ++g) {
    Glyph glyph{};
    std::copy_n(b.begin() + static_cast<long>(glyphsAt + g * glyphBytes), kGlyphRows,
                glyph.begin());
    // Single code points up to the first sequence mark; sequences are left out.
    bool inSequence = false;
    while (at < b.size()) {
      if (psf2) {
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        const char32_t cp = utf8At(b, at);
        if (!inSequence) glyphs.emplace(cp, glyph);
      } else {
        if (at + 1 >= b.size()) break;
        const uint16_t unit = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
        at += 2;
        if (unit == 0xFFFF) break;
        if (unit == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) glyphs.emplace(unit, glyph);
      }
    }
  }
  return glyphs;
}

std::optional<Glyph> unifontGlyph(const std::string& path, char32_t wanted) {
  std::ifstream in(path);
  if (!in) throw Fault{"cannot read " + path};
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (std::stoul(line.substr(0, colon), nullptr, 16) != wanted) continue;
    const std::string hex = line.substr(colon + 1);
    if (hex.size() != 2 * kGlyphRows) return std::nullopt;  // a wide glyph
    Glyph glyph{};
    for (int r = 0; r < kGlyphRows; ++r)
      glyph[r] = static_cast<uint8_t>(std::stoul(hex.substr(2 * r, 2), nullptr, 16));
    return glyph;
  }
  return std::nullopt;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out.flush()) throw Fault{"cannot write " + path};
}

int run(int argc, char** argv) {
  if (argc != 5) throw Fault{"usage: vga_font CONSOLE_FONT.psf.gz UNIFONT.hex OUT.bin OUT.cpp"};
  const std::map<char32_t, Glyph> console = consoleGlyphs(argv[1]);
  std::array<Glyph, kGlyphs> font{};
  int fromUnifont = 0;
  for (int byte = 0; byte < kGlyphs; ++byte) {
    const char32_t cp = tildeshow::kCp437Glyphs[static_cast<std::size_t>(byte)];
    if (const auto found = console.find(cp); found != console.end()) {
      font[static_cast<std::size_t>(byte)] = found->second;
    } else if (const auto glyph = unifontGlyph(argv[2], cp)) {
      font[static_cast<std::size_t>(byte)] = *glyph;
      ++fromUnifont;
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      throw Fault{std::string("neither font has an 8x16 glyph for ") + name};
    }
  }
  std::string bin;
  std::ostringstream cpp;
  cpp << "// Made by tools/vga_font from " << argv[1] << " and " << argv[2] << ".\n"
      << "#include <array>\n#include <cstdint>\n\nnamespace tildeshow::web {\n"
      << "extern const std::array<uint8_t, " << kGlyphs * kGlyphRows << "> kVgaFont;\n"
      << "const std::array<uint8_t, " << kGlyphs * kGlyphRows << "> kVgaFont = {\n";
  for (const Glyph& glyph : font) {
    cpp << "   ";
    for (const uint8_t row : glyph) {
      bin += static_cast<char>(row);
      cpp << ' ' << static_cast<int>(row) << ',';
    }
    cpp << '\n';
  }
  cpp << "};\n}  // namespace tildeshow::web\n";
  writeFile(argv[3], bin);
  writeFile(argv[4], cpp.str());
  std::printf("vga_font: %d glyphs from the console font, %d from Unifont\n", kGlyphs - fromUnifont,
              fromUnifont);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Fault& fault) {
    std::fprintf(stderr, "vga_font: %s\n", fault.message.c_str());
    return 2;
  }
}
