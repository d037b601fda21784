// A source file's way to the stored text: every problem of the file found
// in one run and named at its place in the author's file.

#include "authoring/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace tildeshow
