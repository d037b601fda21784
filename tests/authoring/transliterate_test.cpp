// Transliteration: each character's code page 437 form and how it was found.

#include "authoring/transliterate.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <vector>

namespace tildeshow {
namespace {

struct FormCase {
  char32_t codePoint;
  const char* cp437;  // the bytes that stand for it
  CharacterForm form;
};

TEST(Transliterate, EachCharacterItsFormAndKind) {
  using enum CharacterForm;
  const std::vector<FormCase> cases = {
      {U'A', "A", exact},
      {U'~', "~", exact},
      {U'é', "\x82", exact},
      {U'½', "\xAB", exact},
      {U'•', "\x07", exact},  // the code page's own bullet, byte 7
      {U'∙', "\xF9", exact},
      {U'█', "\xDB", exact},
      {U'—', "-", transliterated},  // em dash: one hyphen, not glibc's two
      {U'–', "-", transliterated},
      {U'‑', "-", transliterated},
      {U'“', "\"", transliterated},
      {U'”', "\"", transliterated},
      {U'‘', "'", transliterated},
      {U'’', "'", transliterated},
      {U'„', ",,", transliterated},
      {U'…', "...", transliterated},
      {U'€', "EUR", transliterated},
      {U'™', "(TM)", transliterated},
      {U'©', "(C)", transliterated},
      {U'≠', "!=", transliterated},
      {U'→', "\x1A", exact},
      {U'⇒', "=>", transliterated},
      {U'✓', "\xFB", transliterated},  // the root sign
      {U'✔', "\xFB", transliterated},
      {U'✗', "x", transliterated},
      {U'●', "\xFE", transliterated},
      {U'ā', "a", transliterated},
      {U'Ł', "L", transliterated},
      {U'ő', "o", transliterated},
      {U'Œ', "OE", transliterated},
      {U'ø', "o", transliterated},
      {U'╭', "\xDA", transliterated},  // rounded corners as the plain ones
      {U'━', "\xC4", transliterated},
      {U'℃',
       "\xF8"
       "C",
       transliterated},
      {0x0301, "", transliterated},  // a combining accent adds nothing
      {0x00A0, "\xFF", exact},
      {0x2009, " ", transliterated},  // thin space
      {U'λ', "l", transliterated},    // Greek and Cyrillic letters without a glyph: Latin
      {U'Λ', "L", transliterated},
      {U'ω', "o", transliterated},
      {U'Ж', "ZH", transliterated},
      {U'я', "ya", transliterated},
      {U'①', "(1)", transliterated},
      {U'☃', "?", replaced},
      {U'中', "?", replaced},
      {0x1F600, "?", replaced},  // an emoji
      {U'♪', "?", replaced},     // the glyph of CR: a line cannot hold that byte
      {U'\n', "?", replaced},
  };
  for (const FormCase& c : cases) {
    const Transliteration t = transliterate(c.codePoint);
    EXPECT_EQ(t.cp437, c.cp437) << describeCodePoint(c.codePoint);
    EXPECT_EQ(t.form, c.form) << describeCodePoint(c.codePoint);
  }
}

TEST(Transliterate, TheProgramsLocaleMakesNoDifference) {
  // In the plain C locale glibc alone knows no letters with marks; the
  // answer must not come from the program's locale. Characters no other
  // test asks for, so that no earlier answer is remembered.
  ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(transliterate(U'ș').cp437, "s");
  EXPECT_EQ(transliterate(U'ğ').cp437, "g");
  if (setlocale(LC_ALL, "C.UTF-8") != nullptr) {
    EXPECT_EQ(transliterate(U'ț').cp437, "t");
    EXPECT_EQ(transliterate(U'ș').cp437, "s");
  }
  setlocale(LC_ALL, "C");
}

TEST(Transliterate, TextGivesEachPlaceOnceWithLineAndColumn) {
  const TransliteratedText t = transliterateText("a—b é\r\n“x” ☃\n\xFFz\n");
  EXPECT_EQ(t.utf8, "a-b é\r\n\"x\" ?\n?z\n");
  using enum CharacterForm;
  struct Place {
    uint32_t line, column;
    char32_t codePoint;
    CharacterForm form;
    std::string cp437;
  };
  const std::vector<Place> expected = {
      {1, 2, U'—', transliterated, "-"},  {2, 1, U'“', transliterated, "\""},
      {2, 3, U'”', transliterated, "\""}, {2, 5, U'☃', replaced, "?"},
      {3, 1, 0xFFFD, replaced, "?"},  // a byte that is not UTF-8
  };
  ASSERT_EQ(t.notes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(t.notes[i].line, expected[i].line) << i;
    EXPECT_EQ(t.notes[i].column, expected[i].column) << i;
    EXPECT_EQ(t.notes[i].codePoint, expected[i].codePoint) << i;
    EXPECT_EQ(t.notes[i].form, expected[i].form) << i;
    EXPECT_EQ(t.notes[i].cp437, expected[i].cp437) << i;
  }
}

TEST(Transliterate, FormsAreWrittenAsGlyphsThatReadBackAsTheSameBytes) {
  // A control-range byte is written as its glyph, never as the raw control
  // character: byte 9 as a raw tab would be read back as a tab.
  EXPECT_EQ(cp437GlyphsAsUtf8("\x09\x07\xFB-"), "○•√-");
  EXPECT_EQ(describeCodePoint(U'—'), "U+2014 \"—\"");
  EXPECT_EQ(describeCodePoint(0x1F600), "U+1F600 \"😀\"");
  EXPECT_EQ(describeCodePoint(0x0085), "U+0085");
}

}  // namespace
}  // namespace tildeshow
