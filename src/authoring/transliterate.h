#pragma once
// The closest code page 437 form of a character the code page does not have:
// a dash becomes "-", curly quotes straight ones, "…" three dots, "€" "EUR",
// "✓" the root sign, a letter with marks the letter. Forms come from a small
// table of our own first, then from glibc's iconv transliteration to ASCII,
// in locales loaded for the purpose (C.UTF-8, then C), so that the answer
// does not depend on the locale the program runs in. What has no form
// becomes "?".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tildeshow {

enum class CharacterForm {
  exact,           // the code page has the character itself
  transliterated,  // a close form stands in (possibly nothing, for a combining mark)
  replaced,        // no form at all: "?"
  ignored,         // never seen (a zero-width joiner, a variation selector): left out unsaid
};

struct Transliteration {
  std::string cp437;  // the bytes that stand for the character
  CharacterForm form = CharacterForm::exact;
};

// CR and LF have no form here (they end lines) and are "replaced"; callers
// split lines before asking. So are the glyphs of those two bytes. A
// character is composed first (the Kelvin sign is a K), a default-ignorable
// one is "ignored" and a combining mark on its own adds nothing.
Transliteration transliterate(char32_t codePoint);

// The form of a user-perceived character (clusters.h), as its code points
// stand in the source: composed, then one character's form; a letter with
// marks the code page cannot show is the letter; anything else of more
// than one character (joined emoji, a flag) is one "?".
Transliteration transliterateCluster(std::u32string_view codePoints);

// A dash, a quote, an ellipsis, a bullet, a check mark, an arrow or a
// typographic space: its closest form loses nothing a reader needs.
bool isTypographic(char32_t codePoint);

// A place where a whole text was not taken as it stands.
struct TransliterationNote {
  uint32_t line = 0;    // 1-based
  uint32_t column = 0;  // 1-based, in characters of the line
  char32_t codePoint = 0;
  CharacterForm form = CharacterForm::transliterated;
  std::string cp437;  // what stands in its place
};

struct TransliteratedText {
  // The same text in characters that all have a code page 437 form, so that
  // every character is one cell; line ends as they were.
  std::string utf8;
  std::vector<TransliterationNote> notes;  // in text order, one per place
};

// text: UTF-8; a byte that is not valid UTF-8 is replaced by "?" and noted
// with the code point U+FFFD.
TransliteratedText transliterateText(std::string_view text);

// "U+2014 "—"": how warnings name a character.
std::string describeCodePoint(char32_t codePoint);
// The same for a user-perceived character: "U+0071 U+0303 "q̃"".
std::string describeCluster(std::u32string_view codePoints);

// The code page 437 bytes as the UTF-8 of their glyphs.
std::string cp437GlyphsAsUtf8(std::string_view cp437);

}  // namespace tildeshow
