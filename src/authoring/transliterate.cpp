#include "authoring/transliterate.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "authoring/clusters.h"
#include "authoring/source_text.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/visible_text.h"

namespace tildeshow {
namespace {

// Where glibc has no form, or a worse one than the code page offers, and
// the commonest ones. Forms are written as the glyphs they stand for; each
// must have a code page 437 byte (checked when the table is first used).
struct OwnForm {
  char32_t codePoint;
  const char* glyphs;
};
constexpr std::array<OwnForm, 62> kOwnForms = {{
    // The commonest in texts, as glibc gives them, without asking it.
    {0x2013, "-"},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, ",,"},
    {0x2026, "..."},
    {0x20AC, "EUR"},
    {0x2122, "(TM)"},
    {0x00A9, "(C)"},
    {0x00AE, "(R)"},
    {0x2014, "-"},  // em dash: glibc gives "--"
    {0x2015, "-"},
    {0x2032, "'"},
    {0x2033, "\""},
    {0x2035, "`"},
    {0x2713, "√"},  // check marks: the root sign looks the part
    {0x2714, "√"},
    {0x2611, "√"},
    {0x2717, "x"},
    {0x2718, "x"},
    {0x2612, "x"},
    {0x2705, "√"},  // the emoji check marks and crosses
    {0x274C, "x"},
    {0x274E, "x"},
    {0x2794, "→"},  // heavy arrows as the code page's own
    {0x279C, "→"},
    {0x27A1, "→"},
    {0x2B05, "←"},
    {0x2B06, "↑"},
    {0x2B07, "↓"},
    {0x25CF, "■"},
    {0x25AA, "■"},
    {0x22C5, "∙"},
    {0x2027, "·"},
    {0x2043, "-"},
    {0x2023, ">"},
    {0x276F, ">"},
    {0x276E, "<"},
    {0x2605, "*"},
    {0x2606, "*"},
    {0x2103, "°C"},
    {0x2109, "°F"},
    // Heavy, rounded and dashed box drawing as the light lines.
    {0x2501, "─"},
    {0x2503, "│"},
    {0x250F, "┌"},
    {0x2513, "┐"},
    {0x2517, "└"},
    {0x251B, "┘"},
    {0x2523, "├"},
    {0x252B, "┤"},
    {0x2533, "┬"},
    {0x253B, "┴"},
    {0x254B, "┼"},
    {0x256D, "┌"},
    {0x256E, "┐"},
    {0x256F, "┘"},
    {0x2570, "└"},
    {0x2504, "─"},
    {0x2508, "─"},
    {0x2506, "│"},
    {0x250A, "│"},
}};

std::string cp437Of(std::string_view glyphs) {
  std::string bytes;
  for (char32_t cp : utf8::toCodePoints(glyphs)) {
    const auto byte = cp437FromCodePoint(cp);
    bytes += static_cast<char>(byte ? *byte : '?');
  }
  return bytes;
}

const std::unordered_map<char32_t, std::string>& ownForms() {
  static const auto table = [] {
    std::unordered_map<char32_t, std::string> map;
    for (const OwnForm& f : kOwnForms) map.emplace(f.codePoint, cp437Of(f.glyphs));
    return map;
  }();
  return table;
}

// The locales whose iconv transliteration tables are asked, in turn: a
// UTF-8 one first, which knows the letters with marks, then the plain C
// locale, whose built-in table knows Greek and Cyrillic letters. Both are
// loaded for the purpose, so the program's own locale never matters.
// Kept in plain static storage, never freed: the objects live as long as
// the program (a leak checker sees them through it).
const std::array<locale_t, 2>& transliterationLocales() {
  static const std::array<locale_t, 2> locales = [] {
    std::array<locale_t, 2> found{};
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
      found[0] = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (found[0] != nullptr) break;
    }
    found[1] = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    return found;
  }();
  return locales;
}

// glibc's ASCII form of one character in one locale; empty optional when it
// has none (it answers "?" then).
std::optional<std::string> iconvAscii(char32_t codePoint, locale_t locale) {
  const locale_t previous = uselocale(locale);
  std::optional<std::string> result;
  iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in;
    utf8::append(in, codePoint);
    char out[32];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (done != static_cast<size_t>(-1) && inLeft == 0) {
      std::string ascii(out, static_cast<size_t>(outPtr - out));
      if (ascii != "?") result = std::move(ascii);
    }
    iconv_close(cd);
  }
  uselocale(previous);
  return result;
}

Transliteration lookUp(char32_t codePoint) {
  if (codePoint == U'\r' || codePoint == U'\n') return {"?", CharacterForm::replaced};
  if (const auto byte = cp437FromCodePoint(codePoint))
    return {std::string(1, static_cast<char>(*byte)), CharacterForm::exact};
  const auto& own = ownForms();
  if (const auto found = own.find(codePoint); found != own.end())
    return {found->second, CharacterForm::transliterated};
  if (isDefaultIgnorable(codePoint)) return {"", CharacterForm::ignored};
  // A character that is another one composed (the ohm sign an omega).
  if (const std::u32string same = composed(std::u32string_view(&codePoint, 1));
      same.size() == 1 && same[0] != codePoint)
    return lookUp(same[0]);
  if (isMark(codePoint)) return {"", CharacterForm::transliterated};
  for (locale_t locale : transliterationLocales()) {
    if (locale == nullptr) continue;
    auto ascii = iconvAscii(codePoint, locale);
    if (!ascii) continue;
    // Control characters from iconv would be line ends or glyphs nobody
    // meant; only printable ASCII is taken.
    bool printable = true;
    for (char c : *ascii) printable = printable && c >= 0x20 && c < 0x7F;
    if (printable) return {std::move(*ascii), CharacterForm::transliterated};
  }
  return {"?", CharacterForm::replaced};
}

}  // namespace

Transliteration transliterate(char32_t codePoint) {
  if (codePoint < 0x80 && codePoint != U'\r' && codePoint != U'\n')
    return {std::string(1, static_cast<char>(codePoint)), CharacterForm::exact};
  // iconv is slow to open; every character is looked up once per run.
  static std::mutex mutex;
  static std::unordered_map<char32_t, Transliteration> cache;
  const std::lock_guard lock(mutex);
  if (const auto found = cache.find(codePoint); found != cache.end()) return found->second;
  return cache.emplace(codePoint, lookUp(codePoint)).first->second;
}

Transliteration transliterateCluster(std::u32string_view codePoints) {
  if (codePoints.size() == 1) return transliterate(codePoints[0]);
  static std::mutex mutex;
  static std::unordered_map<std::u32string, Transliteration> cache;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = cache.find(std::u32string(codePoints)); found != cache.end())
      return found->second;
  }
  const std::u32string character = composed(codePoints);
  Transliteration form{"", CharacterForm::ignored};
  if (character.size() == 1) {
    form = transliterate(character[0]);
  } else if (!character.empty()) {
    const Transliteration base = transliterate(character[0]);
    const bool marks = std::all_of(character.begin() + 1, character.end(), isMark);
    form = marks && base.form != CharacterForm::replaced
               ? Transliteration{base.cp437, CharacterForm::transliterated}
               : Transliteration{"?", CharacterForm::replaced};
  }
  const std::lock_guard lock(mutex);
  return cache.emplace(std::u32string(codePoints), std::move(form)).first->second;
}

bool isTypographic(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) ||  // spaces
         (c >= 0x2010 && c <= 0x2027) ||  // dashes, quotes, bullets, the ellipsis
         (c >= 0x2032 && c <= 0x203A) || c == 0x202F || c == 0x205F || c == 0x2043 || c == 0x2212 ||
         c == 0x00B4 || c == 0x02BC || (c >= 0x2190 && c <= 0x21FF) || c == 0x22C5 || c == 0x25AA ||
         c == 0x25CF || c == 0x25E6 || (c >= 0x2610 && c <= 0x2612) || c == 0x2705 ||
         (c >= 0x2713 && c <= 0x2718) || c == 0x274C || c == 0x274E ||
         (c >= 0x2794 && c <= 0x27BF) || (c >= 0x27F0 && c <= 0x27FF) ||
         (c >= 0x2900 && c <= 0x297F) || (c >= 0x2B05 && c <= 0x2B07);
}

TransliteratedText transliterateText(std::string_view text) {
  TransliteratedText result;
  result.utf8.reserve(text.size());
  uint32_t line = 1;
  uint32_t column = 1;
  for (size_t at = 0; at < text.size();) {
    const utf8::Decoded c = utf8::decode(text, at);
    if (c.length == 0) {
      result.utf8 += '?';
      result.notes.push_back({line, column, 0xFFFD, CharacterForm::replaced, "?"});
      ++at;
      ++column;
      continue;
    }
    at += c.length;
    if (c.codePoint == U'\n' || c.codePoint == U'\r') {
      result.utf8 += static_cast<char>(c.codePoint);
      // CR LF is one line end.
      if (!(c.codePoint == U'\r' && at < text.size() && text[at] == '\n')) {
        ++line;
        column = 1;
      }
      continue;
    }
    if (c.codePoint < 0x80) {
      result.utf8 += static_cast<char>(c.codePoint);
      ++column;
      continue;
    }
    Transliteration t = transliterate(c.codePoint);
    result.utf8 += cp437GlyphsAsUtf8(t.cp437);
    if (t.form != CharacterForm::exact && t.form != CharacterForm::ignored)
      result.notes.push_back({line, column, c.codePoint, t.form, std::move(t.cp437)});
    ++column;
  }
  return result;
}

std::string describeCodePoint(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  std::string text = name;
  if (codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0) &&
      codePoint != 0xFFFD) {
    text += " \"";
    utf8::append(text, codePoint);
    text += '"';
  }
  return text;
}

std::string describeCluster(std::u32string_view codePoints) {
  if (codePoints.size() == 1) return describeCodePoint(codePoints[0]);
  std::string text;
  for (const char32_t c : codePoints) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X ", static_cast<unsigned>(c));
    text += name;
  }
  return text + "\"" + visibleText(utf8::fromCodePoints(codePoints)) + "\"";
}

std::string cp437GlyphsAsUtf8(std::string_view cp437) {
  std::string out;
  for (char byte : cp437) {
    const uint8_t b = static_cast<uint8_t>(byte);
    // Control-range glyphs are written as glyphs: a tab byte would be read
    // back as a tab, and the source reader takes the glyph for the byte.
    if (b >= 0x20 && b < 0x7F) {
      out += byte;
    } else {
      utf8::append(out, kCp437Glyphs[b]);
    }
  }
  return out;
}

}  // namespace tildeshow
