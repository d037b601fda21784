#include "term/presenter.h"

#include <algorithm>

#include "platform/cp437.h"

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

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The SGR parameters of an attribute, after the reset "0".
std::string parametersOf(uint8_t attribute, ColourDepth depth, bool& invisible) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const bool blink = attribute & 0x80;
  std::string p = "0";
  invisible = false;
  switch (depth) {
    case ColourDepth::monochrome:
      // A monochrome adapter: black on black is invisible, 0x70 reverse,
      // foreground 1 underlined, anything else normal; bit 3 bright.
      if ((attribute & 0x77) == 0x00) {
        invisible = true;
        return p;
      }
      if (attribute & 0x08) p += ";1";
      if ((attribute & 0x77) == 0x70) {
        p += ";7";
      } else if ((attribute & 0x07) == 0x01) {
        p += ";4";
      }
      break;
    case ColourDepth::eight:
      if (fg >= 8) p += ";1";
      p += ";" + std::to_string(30 + kAnsiOfPc[fg & 7]);
      p += ";" + std::to_string(40 + kAnsiOfPc[bg]);
      break;
    case ColourDepth::sixteen:
      p += ";" + std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
      p += ";" + std::to_string(40 + kAnsiOfPc[bg]);
      break;
    case ColourDepth::direct:
      p += ";38;2;" + rgb(kVgaRgb[fg]) + ";48;2;" + rgb(kVgaRgb[bg]);
      break;
  }
  if (blink) p += ";5";
  return p;
}

}  // namespace

std::string glyphText(uint8_t byte, bool utf8) {
  if (!utf8) return std::string(1, kAsciiGlyphs[byte]);
  std::string s;
  appendUtf8(s, kCp437Glyphs[byte]);
  return s;
}

Presenter::Presenter(PresenterOptions options) : options_(std::move(options)) {
  for (int a = 0; a < 256; ++a) {
    bool invisible = false;
    styles_[a] = "\x1b[" + parametersOf(static_cast<uint8_t>(a), options_.colours, invisible) + "m";
    invisible_[a] = invisible;
  }
}

void Presenter::setSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

void Presenter::adopt(const ScreenCells& cells, CursorPosition cursor) {
  shown_ = cells;
  known_.fill(true);
  shownCursor_ = cursor;
  cursorKnown_ = true;
  clearPending_ = false;
  currentStyle_.clear();
  termRow_ = termColumn_ = -1;
}

std::string Presenter::moveTo(int row, int column) const {
  if (options_.moveTo) return options_.moveTo(row, column);
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void Presenter::writeCell(std::string& out, int index, uint16_t cell) {
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const std::string& style = styles_[attribute];
  if (style != currentStyle_) {
    out += style;
    currentStyle_ = style;
  }
  const auto character = static_cast<uint8_t>(cell);
  out += invisible_[attribute] ? std::string(" ") : glyphText(character, options_.utf8);
  shown_[index] = cell;
  known_[index] = true;
  ++termColumn_;
}

std::string Presenter::frame(const ScreenCells& cells, CursorPosition cursor) {
  std::string out;
  if (clearPending_) {
    out += "\x1b[0m" + options_.clearScreen;
    currentStyle_ = "\x1b[0m";
    known_.fill(false);
    cursorKnown_ = false;
    clearPending_ = false;
    termRow_ = termColumn_ = -1;
  }
  const int rows = std::min(kScreenRows, rows_);
  const int columns = std::min(kScreenColumns, columns_);
  bool wrote = false;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int i = r * kScreenColumns + c;
      if (known_[i] && shown_[i] == cells[i]) continue;
      if (r == rows_ - 1 && c == columns_ - 1 && !options_.lastCellWritable) continue;
      if (termRow_ != r || termColumn_ != c) {
        // A short gap of cells the terminal already shows in the current
        // style is cheaper to write again than to jump over.
        const int gap = c - termColumn_;
        bool rewrite = termRow_ == r && gap > 0 && gap <= 3;
        for (int g = termColumn_; rewrite && g < c; ++g) {
          const int j = r * kScreenColumns + g;
          rewrite = known_[j] && styles_[shown_[j] >> 8] == currentStyle_;
        }
        if (rewrite) {
          for (int g = termColumn_; g < c; ++g)
            writeCell(out, r * kScreenColumns + g, shown_[r * kScreenColumns + g]);
        } else {
          out += moveTo(r, c);
          termRow_ = r;
          termColumn_ = c;
        }
      }
      writeCell(out, i, cells[i]);
      wrote = true;
      if (termColumn_ >= columns_) termRow_ = termColumn_ = -1;  // a pending wrap: unknown
    }
  }
  if (wrote || !cursorKnown_ || !(cursor == shownCursor_)) {
    out += moveTo(std::min<int>(cursor.row, std::max(rows_ - 1, 0)),
                  std::min<int>(cursor.column, std::max(columns_ - 1, 0)));
    termRow_ = cursor.row;
    termColumn_ = cursor.column;
    shownCursor_ = cursor;
    cursorKnown_ = true;
  }
  return out;
}

}  // namespace tildeshow
