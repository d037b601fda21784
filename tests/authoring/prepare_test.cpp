// A source file's way to the stored text: every problem of the file found
// in one run and named at its place in the author's file.

#include "authoring/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_writer.h"
#include "platform/utf8.h"

namespace tildeshow {
namespace {

PreparedSource prepare(const std::string& source, const AuthoringOptions& options = {},
                       const std::string& name = "f.txt") {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(source.data()),
                                       source.size());
  return prepareSource(bytes, name, options);
}

std::string stored(const PreparedSource& prepared) {
  return {prepared.text.begin(), prepared.text.end()};
}

std::vector<std::string> lines(const PreparedSource& prepared) {
  std::vector<std::string> texts;
  for (const Diagnostic& d : prepared.diagnostics) texts.push_back(d.text);
  return texts;
}

struct FormCase {
  std::string written;
  std::string stored;   // code page 437 bytes
  std::string warning;  // after "f.txt:1:3: warning: "
};

// Each character after "x " on a line of its own: what is stored, and the
// warning that names its place; with --strict, the same place is an error
// and nothing is made.
TEST(PrepareSource, EveryCharacterItsFormAndOneWarningAtItsPlace) {
  const std::vector<FormCase> cases = {
      {"—", "-", "U+2014 \"—\" has no code page 437 form; written as \"-\""},
      {"–", "-", "U+2013 \"–\" has no code page 437 form; written as \"-\""},
      {"“", "\"", "U+201C \"“\" has no code page 437 form; written as \"\"\""},
      {"’", "'", "U+2019 \"’\" has no code page 437 form; written as \"'\""},
      {"…", "...", "U+2026 \"…\" has no code page 437 form; written as \"...\""},
      {"€", "EUR", "U+20AC \"€\" has no code page 437 form; written as \"EUR\""},
      {"✓", "\xFB", "U+2713 \"✓\" has no code page 437 form; written as \"√\""},
      {"ā", "a", "U+0101 \"ā\" has no code page 437 form; written as \"a\""},
      {"Ł", "L", "U+0141 \"Ł\" has no code page 437 form; written as \"L\""},
      {"q\xCC\x83", "q", "U+0071 U+0303 \"q\xCC\x83\" has no code page 437 form; written as \"q\""},
      {"☃", "?", "U+2603 \"☃\" has no code page 437 form at all; written as \"?\""},
      {"♪", "?",
       "U+266A \"♪\" is the glyph of a line-end byte, which a line cannot hold; written as "
       "\"?\""},
  };
  for (const FormCase& c : cases) {
    const PreparedSource prepared = prepare("x " + c.written + "\n");
    EXPECT_EQ(stored(prepared), "x " + c.stored + "\r\n") << c.written;
    ASSERT_EQ(prepared.diagnostics.size(), 1u) << c.written;
    EXPECT_EQ(prepared.diagnostics[0].text, "f.txt:1:3: warning: " + c.warning);
    EXPECT_FALSE(prepared.failed());

    AuthoringOptions strict;
    strict.strict = true;
    const PreparedSource refused = prepare("x " + c.written + "\n", strict);
    EXPECT_TRUE(refused.failed()) << c.written;
    ASSERT_EQ(refused.diagnostics.size(), 1u) << c.written;
    EXPECT_NE(refused.diagnostics[0].text.find(": error: U+"), std::string::npos)
        << refused.diagnostics[0].text;
  }
  // What the code page has is stored as its byte, without a word.
  const PreparedSource exact = prepare("é ½ • ∙ █ ß\n");
  EXPECT_EQ(stored(exact), "\x82 \xAB \x07 \xF9 \xDB \xE1\r\n");
  EXPECT_TRUE(exact.diagnostics.empty());
}

// A character beyond ASCII that the code page has, next to what may or may
// not join it: stored as its byte, and the "~1" after it told at the
// column a character of several code points moves it to.
TEST(PrepareSource, CharactersOfTheCodePageNextToWhatMayJoinThem) {
  struct Case {
    std::string written, stored, tilde;  // tilde: where "~1" is told
  };
  const std::vector<Case> cases = {
      {"caf\xC3\xA9~1\n", "caf\x82~1\r\n", "1:5"},
      {"e\xCC\x81~1\n", "\x82~1\r\n", "1:3"},             // a letter and its mark
      {"\xC3\xA9\xE2\x80\x8D~1\n", "\x82~1\r\n", "1:3"},  // a joiner joins it
      {"\xE2\x94\x80\xE2\x94\x80x~1\n", "\xC4\xC4x~1\r\n", "1:4"},
      {"\xC3\xA9\tx~1\n", "\x82       x~1\r\n", "1:4"},
      {"\xC3\xA9\r\xC3\xA9\r\n~1", "\x82\r\n\x82\r\n~1\r\n", "3:1"},
      {"x~1\xC3\xA9", "x~1\x82\r\n", "1:2"},  // the end of the input
  };
  for (const Case& c : cases) {
    const PreparedSource prepared = prepare(c.written);
    EXPECT_EQ(stored(prepared), c.stored) << c.written;
    ASSERT_EQ(prepared.diagnostics.size(), 2u) << c.written;
    const std::string told = "f.txt:" + c.tilde + ": warning: \"~1\"";
    EXPECT_EQ(prepared.diagnostics[1].text.substr(0, told.size()), told) << c.written;
  }
  // Struck over: bold, in the colours of a pager's text.
  EXPECT_EQ(stored(prepare("a\xC3\xA9\b\xC3\xA9~1\n")), "~17a~1F\x82~17~1\r\n");
  // 80 such characters fit the screen, 81 do not.
  std::string line;
  for (int i = 0; i < 80; ++i) line += "\xC3\xA9";
  EXPECT_TRUE(prepare(line + "\n").diagnostics.empty());
  const PreparedSource longer = prepare(line + "\xC3\xA9\n");
  ASSERT_EQ(longer.diagnostics.size(), 1u);
  EXPECT_EQ(longer.diagnostics[0].text.substr(0, 20), "f.txt:1:81: warning:");
}

// One run names every problem, encoding and markup alike, in the order of
// the file, each at the author's line and column (after tabs and longer
// forms, the columns are still those of the source).
TEST(PrepareSource, EveryProblemOfAFileInOneRun) {
  const std::string source =
      "title — “quoted”\n"
      "\tsee ~/Y here\n"
      "fine\n"
      "x … ~/! and ☃\n";
  AuthoringOptions strict;
  strict.strict = true;
  const PreparedSource prepared = prepare(source, strict);
  EXPECT_TRUE(prepared.failed());
  const std::vector<std::string> expected = {
      "f.txt:1:7: error: 2 characters \"— “\" have no code page 437 form",
      "f.txt:1:16: error: U+201D \"”\" has no code page 437 form",
      "f.txt:2:6: warning: \"~/Y\" is no command; it shows nothing and does nothing",
      "f.txt:4:3: error: U+2026 \"…\" has no code page 437 form",
      "f.txt:4:5: warning: \"~/!\" is no command; it shows nothing and does nothing",
      "f.txt:4:13: error: U+2603 \"☃\" has no code page 437 form at all",
  };
  EXPECT_EQ(lines(prepared), expected);

  // Without --strict the same file makes a document; the markup warning
  // after "…" still names column 5, not the stored text's column 7.
  const PreparedSource lenient = prepare(source);
  EXPECT_FALSE(lenient.failed());
  EXPECT_EQ(lenient.diagnostics.size(), expected.size());
  EXPECT_EQ(lenient.diagnostics[4].text, expected[4]);
}

TEST(PrepareSource, AutomaticEncodingSaysWhyItTookTheBytesAsTheyAre) {
  // One stray byte that tells nothing: the file is read as code page 437,
  // and the warning names the byte's line, column and value.
  const PreparedSource stray = prepare("first ü line\ngood \xE9 and ü\n");
  EXPECT_EQ(lines(stray),
            std::vector<std::string>{
                "f.txt:2:6: warning: byte 0xE9 is not UTF-8, so the whole file is read as code "
                "page 437, which its bytes look most like (--encoding utf-8, latin1, "
                "windows-1252 or cp437 to say which it is)"});
  EXPECT_EQ(stored(stray), "first \xC3\xBC line\r\ngood \xE9 and \xC3\xBC\r\n");

  // Asked for UTF-8, every such byte is an error of its own.
  AuthoringOptions utf8;
  utf8.encoding = SourceEncoding::utf8;
  const PreparedSource refused = prepare("a\xE9 b\n\xFF\n", utf8);
  EXPECT_TRUE(refused.failed());
  EXPECT_EQ(lines(refused), (std::vector<std::string>{
                                "f.txt:1:2: error: not valid UTF-8 (byte 0xE9)",
                                "f.txt:2:1: error: not valid UTF-8 (byte 0xFF)",
                            }));
  // The place counted past long runs of ASCII, a CR LF and a lone CR alike.
  EXPECT_EQ(lines(prepare("a long first line of ascii\r\nsecond\rthird \xC3\xBC line and more "
                          "\xE9\n",
                          utf8)),
            std::vector<std::string>{"f.txt:3:23: error: not valid UTF-8 (byte 0xE9)"});
  // In Markdown too, each once, at the Markdown's place.
  EXPECT_EQ(lines(prepare("# T\xE9\n\nx \xFF y\n", utf8, "f.md")),
            (std::vector<std::string>{
                "f.md:1:4: error: not valid UTF-8 (byte 0xE9)",
                "f.md:3:3: error: not valid UTF-8 (byte 0xFF)",
            }));
  // Asked for code page 437, or with nothing past ASCII, nothing to say.
  AuthoringOptions cp437;
  cp437.encoding = SourceEncoding::cp437;
  EXPECT_TRUE(prepare("good \xE9\n", cp437).diagnostics.empty());
  EXPECT_TRUE(prepare("plain ascii\n").diagnostics.empty());
}

TEST(PrepareSource, PlainTextStoresEveryTildeAsALiteralTilde) {
  AuthoringOptions plain;
  plain.plain = true;
  const PreparedSource prepared = prepare("cd ~/projects\nsee ~ab12 and ~~ and ~#1\n", plain);
  EXPECT_EQ(stored(prepared), "cd ~~/projects\r\nsee ~~ab12 and ~~~~ and ~~#1\r\n");
  EXPECT_TRUE(prepared.diagnostics.empty()) << lines(prepared)[0];
  // A text without a tilde is the same either way.
  EXPECT_EQ(stored(prepare("no markup here\n", plain)), stored(prepare("no markup here\n")));
}

struct WrapCase {
  const char* what;
  std::string source;
  int width;
  std::string stored;
};

TEST(PrepareSource, WrapBreaksLongLinesAtSpaces) {
  const std::string word30(30, 'w');
  const std::vector<WrapCase> cases = {
      {"at 20", "alpha beta gamma delta epsilon\n", 20, "alpha beta gamma\r\ndelta epsilon\r\n"},
      {"the indent is kept", "   alpha beta gamma delta\n", 20,
       "   alpha beta gamma\r\n   delta\r\n"},
      {"a word longer than the width", word30 + " end\n", 20,
       std::string(20, 'w') + "\r\n" + std::string(10, 'w') + " end\r\n"},
      {"markup counts no cells", "aaaa bbbb ~1Ecccc~1F dddd eeee\n", 20,
       "aaaa bbbb ~1Ecccc~1F dddd\r\neeee\r\n"},
      {"markup moves with its word", "aaaa bbbb cccc dddd~1Eeee~1F ffff\n", 20,
       "aaaa bbbb cccc\r\ndddd~1Eeee~1F ffff\r\n"},
      {"spaces past the width are dropped", "alpha beta" + std::string(30, ' ') + "\n", 20,
       "alpha beta\r\n"},
      {"at 80 a shorter line stays", std::string(80, 'x') + "\n", 80,
       std::string(80, 'x') + "\r\n"},
      {"at 80", std::string(70, 'x') + " yyyyyyyyyyyy\n", 80,
       std::string(70, 'x') + "\r\nyyyyyyyyyyyy\r\n"},
  };
  for (const WrapCase& c : cases) {
    AuthoringOptions options;
    options.wrap = c.width;
    const PreparedSource prepared = prepare(c.source, options);
    EXPECT_EQ(stored(prepared), c.stored) << c.what;
    EXPECT_TRUE(prepared.diagnostics.empty()) << c.what << ": " << lines(prepared)[0];
  }
  // A warning on a continuation line names the source's own column.
  AuthoringOptions options;
  options.wrap = 20;
  EXPECT_EQ(lines(prepare("alpha beta gamma delta ~/Y\n", options)),
            std::vector<std::string>{
                "f.txt:1:24: warning: \"~/Y\" is no command; it shows nothing and does nothing"});
}

TEST(PrepareSource, WithoutWrapLongLinesAreToldOncePerFile) {
  const std::string longLine = std::string(75, 'a') + "~1F" + std::string(10, 'b') + "\n";
  EXPECT_EQ(lines(prepare("short\n" + longLine + "short\n" + longLine)),
            std::vector<std::string>{
                "f.txt:2:84: warning: 2 lines are longer than 80 cells, the first here; the "
                "screen shows their first 80 and the rest only when scrolled right (--wrap "
                "breaks them)"});
  // 80 cells with markup in them fit.
  EXPECT_TRUE(prepare("~1E" + std::string(80, 'a') + "\n").diagnostics.empty());
}

TEST(PrepareSource, ScrollCutsAreOneSummaryWhenAskedFor) {
  // Three colour codes that straddle column 21, 41 and 61.
  const std::string line =
      std::string(19, 'a') + "~1E" + std::string(17, 'b') + "~17" + std::string(17, 'c') + "~1Fd\n";
  const PreparedSource full = prepare(line);
  EXPECT_EQ(full.diagnostics.size(), 3u);
  AuthoringOptions summary;
  summary.summarize = true;
  EXPECT_EQ(lines(prepare(line, summary)),
            std::vector<std::string>{
                "f.txt:1:20: warning: 3 markup sequences cross a 20-column step, the first "
                "here: scrolled right, the view cuts such a sequence and shows its rest as text "
                "(tildeshow check lists each)"});
}

TEST(PrepareSource, SummarizedScrollCutsLeaveTheOtherWarningsWhereTheyWere) {
  // Cuts on lines 1 and 3; between and after them jumps, one to a label that
  // a later line marks (dropped once every line is in) and one that no line does.
  const std::string cut = std::string(19, 'a') + "~1E" + std::string(17, 'b') + "~1Fc\n";
  const std::string text = cut + "~/4 ~/5\n" + cut + "~#4\n";
  AuthoringOptions summary;
  summary.summarize = true;
  const std::vector<std::string> told = lines(prepare(text, summary));
  const std::vector<std::string> every = lines(prepare(text));
  ASSERT_EQ(every.size(), 5u);  // four cuts and the jump to label 5
  EXPECT_EQ(told, (std::vector<std::string>{
                      "f.txt:1:20: warning: 4 markup sequences cross a 20-column step, the "
                      "first here: scrolled right, the view cuts such a sequence and shows its "
                      "rest as text (tildeshow check lists each)",
                      every[2]}));
  EXPECT_NE(every[2].find("f.txt:2:5: warning: \"~/5\" jumps to label 5"), std::string::npos)
      << every[2];
}

TEST(PrepareSource, MarkdownIsRenderedAndToldInItsOwnLines) {
  const std::string markdown =
      "# Notes — draft\n"
      "\n"
      "Some *text* with a ~tilde and “quotes”.\n";
  const PreparedSource prepared = prepare(markdown, {}, "notes.md");
  EXPECT_TRUE(prepared.markdown);
  EXPECT_EQ(std::string(prepared.title.begin(), prepared.title.end()), "Notes - draft");
  EXPECT_EQ(lines(prepared), (std::vector<std::string>{
                                 "notes.md:1:9: warning: U+2014 \"—\" has no code page 437 form; "
                                 "written as \"-\"",
                                 "notes.md:3:31: warning: U+201C \"“\" has no code page 437 "
                                 "form; written as \"\"\"",
                                 "notes.md:3:38: warning: U+201D \"”\" has no code page 437 "
                                 "form; written as \"\"\"",
                             }));
  const std::string text = prepared.sourceText();
  EXPECT_NE(text.find("~#1~1ENotes - draft~1F\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a ~~tilde"), std::string::npos) << text;

  // -t wins over the heading; --from markdown reads any name as Markdown;
  // a text of the same name is text.
  AuthoringOptions options;
  options.title = "Given";
  options.format = SourceFormat::markdown;
  const PreparedSource titled = prepare(markdown, options, "notes.txt");
  EXPECT_TRUE(titled.markdown);
  EXPECT_EQ(std::string(titled.title.begin(), titled.title.end()), "Given");
  EXPECT_FALSE(prepare(markdown, {}, "notes.txt").markdown);
  options.format = SourceFormat::text;
  EXPECT_FALSE(prepare(markdown, options, "notes.md").markdown);
  // Without a heading, the default title.
  AuthoringOptions untitled;
  untitled.defaultTitle = "plain.md";
  const PreparedSource noHeading = prepare("just text\n", untitled, "plain.md");
  EXPECT_EQ(std::string(noHeading.title.begin(), noHeading.title.end()), "plain.md");
}

TEST(PrepareSource, ThemeErrorsAndTitleProblemsAreReported) {
  AuthoringOptions options;
  options.theme = "body = 0F\nheading1 = 1G\nnothing\n";
  options.themeName = "my.theme";
  const PreparedSource themed = prepare("# Title\n", options, "doc.md");
  EXPECT_TRUE(themed.failed());
  ASSERT_EQ(themed.diagnostics.size(), 2u);
  EXPECT_EQ(themed.diagnostics[0].text.rfind("my.theme:2: error: ", 0), 0u)
      << themed.diagnostics[0].text;
  EXPECT_EQ(themed.diagnostics[1].text.rfind("my.theme:3: error: ", 0), 0u)
      << themed.diagnostics[1].text;

  AuthoringOptions titled;
  titled.title = "Größe — 1";
  const PreparedSource dashed = prepare("x\n", titled);
  EXPECT_EQ(std::string(dashed.title.begin(), dashed.title.end()),
            "Gr\x94\xE1"
            "e - 1");
  EXPECT_EQ(lines(dashed), std::vector<std::string>{"f.txt: warning: the title's U+2014 \"—\" "
                                                    "has no code page 437 form; written as \"-\""});
  titled.title = std::string(81, 'T');
  EXPECT_EQ(lines(prepare("x\n", titled)),
            std::vector<std::string>{
                "f.txt: error: the title is 81 characters long; the title bar holds 80"});
}

struct TildeCase {
  std::string source;
  std::vector<std::string> warnings;  // each after "f.txt:"
  bool suggestsPlain;
};

// Tildes that ordinary text has: each read as the markup reads it, told as
// what it most likely is, and never answered with another command letter.
// When they are all a text's tilde warnings, one line suggests --plain.
TEST(PrepareSource, TildesOfOrdinaryTextAreToldAsWhatTheyAre) {
  const std::string path =
      " looks like a path; write \"~~/\" or make it with --plain (the "
      "markup reads \"~/\" and the next character as a command, showing "
      "neither)";
  const std::string left =
      " sets a colour that no later code sets back: every line drawn after "
      "it shows in it (end the coloured part with \"~1F\")";
  const std::vector<TildeCase> cases = {
      {"Price ~100 EUR\n",
       {"1:7: warning: \"~100\" is read as colour 10 then \"0\"; \"~~\" shows a tilde",
        "1:7: warning: \"~10\"" + left},
       true},
      {"cd ~/.bashrc\n", {"1:4: warning: \"~/.bashrc\"" + path}, true},
      {"PATH=~/bin:$PATH\n", {"1:6: warning: \"~/bin:$PATH\"" + path}, true},
      {"about ~5 items\n",
       {"1:7: warning: \"~5\": a tilde before a single hexadecimal digit is dropped and the digit "
        "shown; a colour takes two digits, \"~~\" shows a tilde"},
       true},
      // A colour set for good is no sign of ordinary text by itself.
      {"now ~4Ered from here\n", {"1:5: warning: \"~4E\"" + left}, false},
      {"now ~4Ered\nand back ~1F\n", {}, false},
      {"~4E opening colour, kept to the end\n", {}, false},
      {"~4E opening ~2A then another\n",
       {"1:13: warning: \"~2A\" sets a colour that no later code sets back: every line drawn "
        "after it shows in it (end the coloured part with \"~4E\")"},
       false},
      // Markup meant as markup: no suggestion.
      {"~/bin but ~/Y\n",
       {"1:1: warning: \"~/bin\"" + path,
        "1:11: warning: \"~/Y\" is no command; it shows nothing and does nothing"},
       false},
      {"~1F~/H{Title}~4E warning~1F\n", {}, false},
  };
  for (const TildeCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> expected;
    if (c.suggestsPlain)
      expected.push_back(
          "f.txt: warning: every tilde it warns about reads as ordinary text, not "
          "markup: with --plain each tilde shows as written");
    for (const std::string& w : c.warnings) expected.push_back("f.txt:" + w);
    const PreparedSource prepared = prepare(c.source);
    EXPECT_EQ(lines(prepared), expected);
    // The text is stored as written; with --plain nothing is told.
    std::string crlf = c.source;
    for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2)
      crlf.replace(at, 1, "\r\n");
    EXPECT_EQ(stored(prepared), crlf);
    AuthoringOptions plain;
    plain.plain = true;
    EXPECT_TRUE(prepare(c.source, plain).diagnostics.empty());
  }
  // The colours tildeshow sets are no tildes of the author's, before a
  // digit too: Markdown's code and links, a pager's bold.
  EXPECT_EQ(lines(prepare("Version `2.0`, see [3](https://example.org)\n", {}, "f.md")),
            std::vector<std::string>{});
  EXPECT_EQ(lines(prepare("1\b12\b2 items\n")), std::vector<std::string>{});
}

struct EncodingCase {
  const char* what;
  std::string bytes;
  const char* chosen;  // as the warning names it
  std::string stored;  // code page 437
};

// A file that is not UTF-8 is read in the single-byte encoding its bytes
// read best in, and the warning says which; --encoding names one outright.
TEST(PrepareSource, AutomaticEncodingTellsLatin1Windows1252AndCodePage437Apart) {
  const std::vector<EncodingCase> cases = {
      {"Latin-1: letters within words", "Fran\xE7ois a v\xE9rifi\xE9 la r\xE9gle.\n",
       "Latin-1 (ISO-8859-1)", "Fran\x87ois a v\x82rifi\x82 la r\x82gle.\r\n"},
      {"Windows-1252: quotes and dashes beside words",
       "It\x92s \x93"
       "done\x94 \x96 almost\x85\n",
       "Windows-1252", "It's \"done\" - almost...\r\n"},
      {"code page 437: box drawing and umlauts",
       "\xC9\xCD\xCD\xBB\n\xBA f\x81r \xBA\n\xC8\xCD\xCD\xBC\n", "code page 437",
       "\xC9\xCD\xCD\xBB\r\n\xBA f\x81r \xBA\r\n\xC8\xCD\xCD\xBC\r\n"},
      {"code page 437: a German word",
       "Gr\x94\xE1"
       "e und M\x84rz\n",
       "code page 437",
       "Gr\x94\xE1"
       "e und M\x84rz\r\n"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PreparedSource prepared = prepare(c.bytes);
    ASSERT_FALSE(prepared.diagnostics.empty());
    EXPECT_NE(prepared.diagnostics[0].text.find(std::string("the whole file is read as ") +
                                                c.chosen + ", which its bytes look most like"),
              std::string::npos)
        << prepared.diagnostics[0].text;
    EXPECT_EQ(stored(prepared), c.stored);
  }
  // Named, an encoding is taken without a word; Markdown too.
  AuthoringOptions latin1;
  latin1.encoding = SourceEncoding::latin1;
  const PreparedSource named = prepare("\xC9t\xE9\n", latin1);
  EXPECT_EQ(stored(named), "\x90t\x82\r\n");
  EXPECT_TRUE(named.diagnostics.empty());
  const PreparedSource markdown = prepare("# Caf\xE9\n", latin1, "f.md");
  EXPECT_EQ(std::string(markdown.title.begin(), markdown.title.end()), "Caf\x82");
  AuthoringOptions windows;
  windows.encoding = SourceEncoding::windows1252;
  EXPECT_EQ(lines(prepare("\x80 5\n", windows)),
            std::vector<std::string>{
                "f.txt:1:1: warning: U+20AC \"€\" has no code page 437 form; written as \"EUR\""});
}

struct CharacterCase {
  const char* what;
  std::string written;
  std::string stored;
  std::string warning;  // after "f.txt:1:3: warning: "; empty: none
};

// Characters as a reader sees them: composed first, what is never seen
// dropped, one form for each user-perceived character.
TEST(PrepareSource, EachUserPerceivedCharacterIsComposedAndTakesOneForm) {
  const std::vector<CharacterCase> cases = {
      {"a letter and its accent compose", "Cafe\xCC\x81", "Caf\x82", ""},
      {"so does a ring above", "A\xCC\x8A", "\x8F", ""},
      {"the angstrom sign is a letter", "\xE2\x84\xAB", "\x8F", ""},
      {"a check mark with its variation selector", "\xE2\x9C\x94\xEF\xB8\x8F", "\xFB",
       "U+2714 U+FE0F \"\xE2\x9C\x94\xEF\xB8\x8F\" has no code page 437 form; written as "
       "\"√\""},
      {"a family emoji is one question mark",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "?",
       "U+1F468 U+200D U+1F469 U+200D U+1F467 "
       "\"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\" has no code "
       "page 437 form at all; written as \"?\""},
      {"so is a flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "?",
       "U+1F1E9 U+1F1EA \"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\" has no code page 437 form at all; "
       "written as \"?\""},
      {"a letter with a mark the code page lacks", "q\xCC\x83", "q",
       "U+0071 U+0303 \"q\xCC\x83\" has no code page 437 form; written as \"q\""},
      {"a zero-width space is dropped unsaid",
       "a\xE2\x80\x8B"
       "b",
       "ab", ""},
      {"so is a bidirectional control",
       "a\xE2\x80\xAE"
       "b",
       "ab", ""},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PreparedSource prepared = prepare("x " + c.written + " - ☃\n");
    EXPECT_EQ(stored(prepared), "x " + c.stored + " - ?\r\n");
    // The snowman after it names its own column: the source's code points.
    const std::u32string chars = utf8::toCodePoints(c.written);
    const std::string snowman = "f.txt:1:" + std::to_string(6 + chars.size()) +
                                ": warning: U+2603 \"☃\" has no code page 437 form at all; "
                                "written as \"?\"";
    std::vector<std::string> expected;
    if (!c.warning.empty()) expected.push_back("f.txt:1:3: warning: " + c.warning);
    expected.push_back(snowman);
    EXPECT_EQ(lines(prepared), expected);
  }
  // A title composes the same way.
  AuthoringOptions titled;
  titled.title = "Cafe\xCC\x81";
  EXPECT_EQ(prepare("x\n", titled).title, (std::vector<uint8_t>{'C', 'a', 'f', 0x82}));
  // Markdown too, its warnings at the Markdown's own columns.
  EXPECT_EQ(lines(prepare("Cafe\xCC\x81 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA q\xCC\x83 \xE2\x98\x83\n",
                          {}, "f.md")),
            (std::vector<std::string>{
                "f.md:1:7: warning: U+1F1E9 U+1F1EA \"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\" has no "
                "code page 437 form at all; written as \"?\"",
                "f.md:1:10: warning: U+0071 U+0303 \"q\xCC\x83\" has no code page 437 form; "
                "written as \"q\"",
                "f.md:1:13: warning: U+2603 \"☃\" has no code page 437 form at all; written as "
                "\"?\""}));
}

// Characters of one kind in a row on a line (spaces between them too) are
// one warning; make and view say the typographic ones in one line, check
// lists them; with --strict each run is an error.
TEST(PrepareSource, WarningsComeARunAtATimeAndTypographicOnesInOneLine) {
  const std::string source =
      "✓✓✓ done ✓\n"
      "by Пётр Ильич Чайковский\n"
      "a “quote” — and ☃☃\n";
  const std::vector<std::string> listed = {
      "f.txt:1:1: warning: 3 characters \"✓✓✓\" have no code page 437 form; written as \"√√√\"",
      "f.txt:1:10: warning: U+2713 \"✓\" has no code page 437 form; written as \"√\"",
      "f.txt:2:4: warning: 19 characters \"Пётр Ильич Чайковский\" have no code page 437 form; "
      "written as \"Pyotr Il`ich CHajkovskij\"",
      "f.txt:3:3: warning: U+201C \"“\" has no code page 437 form; written as \"\"\"",
      "f.txt:3:9: warning: 2 characters \"” —\" have no code page 437 form; written as \"\" -\"",
      "f.txt:3:17: warning: 2 characters \"☃☃\" have no code page 437 form at all; written as "
      "\"??\"",
  };
  const PreparedSource checked = prepare(source);
  EXPECT_EQ(lines(checked), listed);
  EXPECT_EQ(checked.summary("f.txt"),
            "f.txt: 6 warnings, the first at line 1; `tildeshow check` lists them");

  AuthoringOptions summarized;
  summarized.summarize = true;
  const PreparedSource made = prepare(source, summarized);
  EXPECT_EQ(lines(made), (std::vector<std::string>{
                             "f.txt: warning: 7 typographic characters written in their closest "
                             "code page 437 form, first at f.txt:1:1; `tildeshow check` lists "
                             "them",
                             listed[2], listed[5]}));
  EXPECT_EQ(made.summary("f.txt"),
            "f.txt: 2 warnings, the first at line 2, and 7 typographic characters in their "
            "closest code page 437 form; `tildeshow check` lists them");
  // One warning is its own summary.
  EXPECT_EQ(prepare("a ☃\n", summarized).summary("f.txt"), lines(prepare("a ☃\n"))[0]);
  EXPECT_EQ(prepare("clean\n", summarized).summary("f.txt"), "");

  AuthoringOptions strict = summarized;
  strict.strict = true;
  const PreparedSource refused = prepare(source, strict);
  EXPECT_TRUE(refused.failed());
  ASSERT_EQ(refused.diagnostics.size(), listed.size());
  EXPECT_EQ(refused.diagnostics[0].text,
            "f.txt:1:1: error: 3 characters \"✓✓✓\" have no code page 437 form");
}

// A text formatted for a pager: a character struck over itself is bold (the
// bright form of the colour it stands in), one struck over an underscore
// underlined (the theme's underline colour), and the text opens in the body
// colour made dim. A form feed starts the next line on a new page.
TEST(PrepareSource, OverstrikeIsBoldOrUnderlinedAndAFormFeedStartsAPage) {
  AuthoringOptions plain;
  plain.plain = true;
  const PreparedSource man =
      prepare("N\bNA\bAM\bME\bE\n  ls [_\bF_\bI_\bL_\bE] ~\n+\bo item\n", plain);
  EXPECT_EQ(stored(man),
            "~17~1FNAME~17\r\n"
            "  ls [~1BFILE~17] ~~\r\n"
            "o item\r\n");
  EXPECT_TRUE(man.diagnostics.empty()) << lines(man)[0];
  // Bold and underlined at once; in UTF-8; after a colour of the text's own;
  // the theme's colours.
  const PreparedSource own = prepare("~4Eb\bb_\b\xC3\xA9\b\xC3\xA9 x\n");
  EXPECT_EQ(stored(own), "~4E~4Eb~1B\x82~4E x\r\n");
  AuthoringOptions themed;
  themed.theme = "body = 70\nunderline = 74\n";
  themed.themeName = "t.theme";
  EXPECT_EQ(stored(prepare("x\bx _\by\n", themed)), "~70~78x~70 ~74y~70\r\n");
  // A backspace that strikes nothing is the glyph it is.
  EXPECT_EQ(stored(prepare("\bx\n")), "\bx\r\n");

  // Page breaks: 23 rows to a page, a form feed's line end ends no line.
  const PreparedSource paged = prepare("one\n\ftwo\fthree\n\f\n\f\nfour\n");
  std::string pages = "one\r\n";
  for (int i = 1; i < 23; ++i) pages += "\r\n";
  pages += "two\r\n";
  for (int i = 24; i < 46; ++i) pages += "\r\n";
  pages += "three\r\n";
  for (int i = 47; i < 69; ++i) pages += "\r\n";
  pages += "four\r\n";
  EXPECT_EQ(stored(paged), pages);
  EXPECT_EQ(stored(prepare("\fat the top\n")), "at the top\r\n");
  // Code page 437 named outright is its bytes as they are: the glyphs.
  AuthoringOptions cp437;
  cp437.encoding = SourceEncoding::cp437;
  EXPECT_EQ(stored(prepare("a\fb x\bx\n", cp437)), "a\fb x\bx\r\n");
}

// A text too large for a document is refused in make's words, with where
// it still fits: the last source line all of whose stored lines do, so that
// the lines up to it make a document and one more line does not.
TEST(PrepareSource, ATextTooLargeIsRefusedWithTheLastLineThatFits) {
  auto firstLines = [](const std::string& text, uint32_t count) {
    size_t end = 0;
    for (uint32_t i = 0; i < count; ++i) end = text.find('\n', end) + 1;
    return text.substr(0, end);
  };
  auto noted = [](const PreparedSource& refused) {
    EXPECT_EQ(refused.diagnostics.size(), 2u);
    const std::string& note = refused.diagnostics.back().text;
    const size_t colon = note.find(':');
    EXPECT_NE(note.find(": note: the text fits up to here; split the file after this line into "
                        "documents of their own"),
              std::string::npos)
        << note;
    return static_cast<uint32_t>(std::stoul(note.substr(colon + 1)));
  };
  // Lines of 79 characters take 81 bytes and a LineTable entry of 2.
  std::string text;
  for (int i = 0; i < 800; ++i) text += std::string(79, 'x') + "\n";
  const PreparedSource refused = prepare(text);
  EXPECT_TRUE(refused.failed());
  EXPECT_EQ(refused.diagnostics[0].text, "f.txt: error: " + sizeRefusal(800 * 81, 800));
  const uint32_t last = noted(refused);
  EXPECT_EQ(last, 717u);
  EXPECT_FALSE(prepare(firstLines(text, last)).failed());
  EXPECT_TRUE(prepare(firstLines(text, last + 1)).failed());

  // Wrapped, a source line may fit in part: the note names the one before.
  AuthoringOptions wrapped;
  wrapped.wrap = 40;
  std::string paragraphs = "short\n";
  for (int i = 0; i < 800; ++i)
    paragraphs += std::string(39, 'a') + " " + std::string(39, 'b') + "\n";
  const uint32_t lastWhole = noted(prepare(paragraphs, wrapped));
  EXPECT_FALSE(prepare(firstLines(paragraphs, lastWhole), wrapped).failed());
  EXPECT_TRUE(prepare(firstLines(paragraphs, lastWhole + 1), wrapped).failed());

  // Markdown names its own lines.
  std::string markdown;
  for (int i = 0; i < 800; ++i)
    markdown += "Paragraph " + std::to_string(i) + " " + std::string(60, 'p') + "\n\n";
  const PreparedSource md = prepare(markdown, {}, "f.md");
  EXPECT_EQ(md.diagnostics[0].text.rfind("f.md: error: the document does not fit", 0), 0u);
  const uint32_t lastMarkdown = noted(md);
  EXPECT_FALSE(prepare(firstLines(markdown, lastMarkdown), {}, "f.md").failed());
  EXPECT_TRUE(prepare(firstLines(markdown, lastMarkdown + 2), {}, "f.md").failed());
}

}  // namespace
}  // namespace tildeshow
