// tildeshow make, run as the built binary: round trips through the image
// reader, the size limit, refusals that leave no file, source options and
// their warnings, the command line's usage errors.

#include "make_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "image/image_layout.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;
using test::MakeCommand;
using test::readBytes;
using test::readText;
using test::RunResult;
using test::titleOf;
using test::writeText;

TEST_F(MakeCommand, RoundTripGivesBackTextTitleAndTable) {
  writeText(dir_ / "tour.txt", "╔══╗\r\n║~1Fé║\n╚══╝\rlast line");
  const RunResult made = run("make -t 'Größe' tour.txt");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");

  const DocumentImage doc = image("tour.exe");
  const std::vector<uint8_t> expected = {
      0xC9, 0xCD, 0xCD, 0xBB, '\r', '\n', 0xBA, '~', '1', 'F', 0x82, 0xBA, '\r', '\n', 0xC8, 0xCD,
      0xCD, 0xBC, '\r', '\n', 'l',  'a',  's',  't', ' ', 'l', 'i',  'n',  'e',  '\r', '\n'};
  const auto text = doc.text();
  EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), expected);
  ASSERT_EQ(doc.entryCount(), 5);
  const uint16_t starts[] = {0, 6, 14, 20, 31};
  for (int16_t i = 0; i < 5; ++i)
    EXPECT_EQ(doc.lineStart(i), layout::kTextBase + starts[i]) << "entry " << i;
  // Five characters centred in 80 cells: 37 NULs before, 38 after.
  EXPECT_EQ(titleOf(doc), std::string(37, '\0') +
                              "Gr\x94\xE1"
                              "e" +
                              std::string(38, '\0'));

  const RunResult stored = run("text tour.exe");
  EXPECT_EQ(stored.out, std::string(expected.begin(), expected.end()));
  const RunResult utf8 = run("text --utf8 tour.exe");
  EXPECT_EQ(utf8.out, "╔══╗\n║~1Fé║\n╚══╝\nlast line\n");
}

TEST_F(MakeCommand, DefaultsNameTheOutputAndTitleAfterTheInput) {
  fs::create_directory(dir_ / "docs");
  writeText(dir_ / "docs" / "notes.txt", "plain\n");
  ASSERT_EQ(run("make docs/notes.txt").status, 0);
  EXPECT_EQ(titleOf(image("docs/notes.exe")).find("notes.txt"), size_t{35});

  // Standard input needs an output name and takes its title from it.
  EXPECT_EQ(run("make -", "x\n").status, 2);
  ASSERT_EQ(run("make - -o piped.exe", "from a pipe\n").status, 0);
  EXPECT_EQ(run("text piped.exe").out, "from a pipe\r\n");
  EXPECT_NE(titleOf(image("piped.exe")).find("piped.exe"), std::string::npos);
}

TEST_F(MakeCommand, SizeLimitAtTheLastByteThatFitsAndOneMore) {
  // 1,000 lines: the text may fill the segment up to the LineTable's 1,001
  // entries, which end at 0xFFF0, below the loader's stack.
  const uint32_t lines = 1000;
  const uint32_t room = 0xFFF0 - layout::kTextBase - 2 * (lines + 1);
  std::string text;
  for (uint32_t i = 0; i + 1 < lines; ++i) text += std::string(55, 'a' + i % 26) + "\n";
  const uint32_t lastLine = room - static_cast<uint32_t>(text.size() + (lines - 1)) - 2;
  writeText(dir_ / "full.txt", text + std::string(lastLine, 'z') + "\n");
  const RunResult fits = run("make full.txt");
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(fs::file_size(dir_ / "full.exe"), layout::kHeaderBytes + 0xFFF0u - layout::kImageBase);
  EXPECT_EQ(image("full.exe").imageEnd(), 0xFFF0u);

  writeText(dir_ / "over.txt", text + std::string(lastLine + 1, 'z') + "\n");
  const RunResult over = run("make --no-book over.txt");
  EXPECT_EQ(over.status, 2);
  EXPECT_NE(over.err.find("1 byte too many"), std::string::npos) << over.err;
  EXPECT_NE(over.err.find("1000 lines"), std::string::npos) << over.err;
  // The long last line is told too; the refusal is one line of its own.
  EXPECT_NE(over.err.find("over.txt:1000:81: warning: this line is longer"), std::string::npos)
      << over.err;
  EXPECT_NE(over.err.find("\nover.txt: error: the document does not fit"), std::string::npos)
      << over.err;
  EXPECT_FALSE(fs::exists(dir_ / "over.exe"));
}

TEST_F(MakeCommand, RefusalsSayOneLineAndLeaveFilesAsTheyWere) {
  writeText(dir_ / "good.txt", "good\n");
  writeText(dir_ / "snow.txt", "line one\nit ☃ snows\n");
  writeText(dir_ / "long.txt", "x\n");
  writeText(dir_ / "notice.txt", std::string(400, 'n'));
  writeText(dir_ / "out.exe", "an older file");

  struct Case {
    std::string arguments;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"make --strict snow.txt -o out.exe", "snow.txt:2:4: error: U+2603"},
      {"make -t " + std::string(81, 'T') + " long.txt -o out.exe", "81"},
      {"make missing.txt -o out.exe", "missing.txt"},
      {"make --notice notice.txt good.txt -o out.exe", "room for"},
      {"make --encoding ebcdic good.txt -o out.exe", "ebcdic"},
      {"make -o good.txt good.txt", "replace the input"},
      {"make --emit-source --native good.txt -o out.exe", "excludes"},
      {"make --wrap=81 good.txt -o out.exe", "--wrap"},
      {"text good.txt", "good.txt"},
  };
  const auto before = files();
  for (const auto& c : cases) {
    const RunResult r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << c.arguments << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << ": " << r.err;
    EXPECT_EQ(files(), before) << c.arguments;
    EXPECT_EQ(readText(dir_ / "out.exe"), "an older file") << c.arguments;
    EXPECT_EQ(readText(dir_ / "good.txt"), "good\n") << c.arguments;
  }
  // A good make replaces the older file.
  ASSERT_EQ(run("make good.txt -o out.exe").status, 0);
  EXPECT_EQ(image("out.exe").textLength(), 6);
}

// No output of make may be an input or another output, by name, through a
// link or as a hard link: each such make is refused before it writes, and
// every file stays as it was. Before, all but the first wrote over the file
// and ended with status 0.
TEST_F(MakeCommand, NoOutputReplacesAnInputOrAnotherOutput) {
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"s.md", "# Notes\n"},
      {"theme.txt", "heading1 = 0C\n"},
      {"notice.txt", "Ask first.\n"},
      {"page.html", "<p>a page of my own</p>\n"},
      {"u.txt", "a text\n"}};
  for (const auto& [name, text] : kept) writeText(dir_ / name, text);
  fs::create_symlink("theme.txt", dir_ / "link.exe");
  fs::create_hard_link(dir_ / "s.md", dir_ / "hard.exe");
  struct Case {
    std::string arguments;
    std::string line;  // after "tildeshow: "
  };
  const std::vector<Case> cases = {
      {"make -o s.md s.md", "the output s.md would replace the input s.md"},
      {"make --theme theme.txt -o theme.txt s.md",
       "the output theme.txt would replace the theme theme.txt"},
      {"make --notice notice.txt -o notice.txt s.md",
       "the output notice.txt would replace the notice notice.txt"},
      {"make --html page.html", "the page page.html would replace the input page.html"},
      {"make --html -o u.html u.txt", "the page u.html would replace the output u.html"},
      {"make --theme theme.txt -o link.exe s.md",
       "the output link.exe would replace the theme theme.txt"},
      {"make -o hard.exe s.md", "the output hard.exe would replace the input s.md"},
      {"make --emit-source --notice notice.txt -o notice.txt s.md",
       "the output notice.txt would replace the notice notice.txt"},
      {"make - -o .stdin", "the output .stdin would replace the input (standard input)"},
  };
  const auto before = files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult r = run(c.arguments, "# Notes\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tildeshow: " + c.line + "; name another with -o\n");
    EXPECT_EQ(files(), before);
    for (const auto& [name, text] : kept) EXPECT_EQ(readText(dir_ / name), text) << name;
  }
  // Apart, they are written (the page is left out: a build may have no
  // browser viewer to make one).
  const RunResult made = run("make --theme theme.txt --notice notice.txt -o out.exe s.md");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.exe"));
}

TEST_F(MakeCommand, NoticeTabsAndEncodingOptions) {
  writeText(dir_ / "words.txt", "Reprinted by kind permission.\nAsk first.");
  writeText(dir_ / "tabs.txt", "a\tb\n");
  ASSERT_EQ(run("make --notice words.txt --tabs 4 tabs.txt").status, 0);
  const DocumentImage doc = image("tabs.exe");
  const auto notice = doc.bytes(layout::kListingNotice.address, layout::kListingNotice.size);
  const std::string words(notice.begin(), notice.end());
  EXPECT_NE(words.find("Reprinted by kind permission.\r\nAsk first."), std::string::npos);
  EXPECT_EQ(words.back(), '\x1A');
  EXPECT_EQ(run("text tabs.exe").out, "a   b\r\n");

  ASSERT_EQ(run("make --tabs 0 --encoding cp437 tabs.txt -o raw.exe").status, 0);
  EXPECT_EQ(run("text raw.exe").out, "a\tb\r\n");
}

TEST_F(MakeCommand, CheckWarnsWithPositionsAndMakeWritesAnyway) {
  writeText(dir_ / "warned.txt", "fine\n\t~/Y\n");
  writeText(dir_ / "clean.txt", "~1F~#1 fine ~~ text\n");
  const RunResult checked = run("check warned.txt");
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out.rfind("warned.txt:2:2: warning: \"~/Y\" is no command", 0), size_t{0})
      << checked.out;
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 1) << checked.out;

  const RunResult made = run("make warned.txt");
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.err, checked.out);
  EXPECT_TRUE(fs::exists(dir_ / "warned.exe"));

  const RunResult clean = run("check clean.txt");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  // A title of exactly 80 characters fills the bar.
  ASSERT_EQ(run("make -t " + std::string(80, 'T') + " clean.txt").status, 0);
  EXPECT_EQ(titleOf(image("clean.exe")), std::string(80, 'T'));
}

// The source options as make and check take them: warnings let make write
// the image, an error stops it with nothing written, check's exit status says
// which, and both say the same errors (make on standard error, check on
// standard output).
TEST_F(MakeCommand, SourceOptionsAndWhatEachOutcomeLeaves) {
  writeText(dir_ / "dash.txt", "a — b\n");
  writeText(dir_ / "clean.txt", "clean\n");
  writeText(dir_ / "bad.theme", "body = 0G\n");

  const RunResult warned = run("make dash.txt");
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(run("text dash.exe").out, "a - b\r\n");
  const RunResult checked = run("check dash.txt");
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "dash.txt:1:3: warning: U+2014 \"—\" has no code page 437 form; written as \"-\"\n");

  const RunResult strict = run("make --strict dash.txt -o strict.exe");
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.err, "dash.txt:1:3: error: U+2014 \"—\" has no code page 437 form\n");
  EXPECT_FALSE(fs::exists(dir_ / "strict.exe"));
  const RunResult strictCheck = run("check --strict dash.txt");
  EXPECT_EQ(strictCheck.status, 2);
  EXPECT_EQ(strictCheck.out, strict.err);
  EXPECT_EQ(run("check clean.txt").status, 0);

  const RunResult badTheme = run("make --from markdown --theme bad.theme clean.txt -o t.exe");
  EXPECT_EQ(badTheme.status, 2);
  EXPECT_EQ(badTheme.err.rfind("bad.theme:1: error: ", 0), 0u) << badTheme.err;
  EXPECT_FALSE(fs::exists(dir_ / "t.exe"));

  // --wrap alone is 80 cells, --wrap=N another width; N is checked.
  writeText(dir_ / "long.txt", std::string(50, 'a') + " " + std::string(50, 'b') + "\n");
  ASSERT_EQ(run("make --wrap long.txt -o w80.exe").status, 0);
  EXPECT_EQ(run("text w80.exe").out, std::string(50, 'a') + "\r\n" + std::string(50, 'b') + "\r\n");
  ASSERT_EQ(run("make --wrap=30 long.txt -o w30.exe").status, 0);
  EXPECT_EQ(run("text w30.exe").out, std::string(30, 'a') + "\r\n" + std::string(20, 'a') + "\r\n" +
                                         std::string(30, 'b') + "\r\n" + std::string(20, 'b') +
                                         "\r\n");
  EXPECT_EQ(run("make --wrap=19 long.txt -o w19.exe").status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "w19.exe"));
  const RunResult unwrapped = run("make long.txt");
  EXPECT_EQ(unwrapped.status, 0);
  EXPECT_NE(unwrapped.err.find("long.txt:1:81: warning: this line is longer than 80 cells"),
            std::string::npos)
      << unwrapped.err;
}

// check is make's dry run: whatever make refuses, check refuses with the
// same lines and exit status, nothing written.
TEST_F(MakeCommand, CheckRefusesWhatMakeRefusesInTheSameLines) {
  std::string large, paragraphs;
  for (int i = 0; i < 800; ++i) large += std::string(79, 'x') + "\n";
  for (int i = 0; i < 800; ++i) paragraphs += "Paragraph " + std::string(70, 'p') + "\n\n";
  writeText(dir_ / "large.txt", large);
  writeText(dir_ / "large.md", paragraphs);
  writeText(dir_ / "snow.txt", "it ☃ snows\n");
  writeText(dir_ / "latin1.txt", "caf\xE9\n");
  writeText(dir_ / "bad.theme", "body = 0G\n");
  writeText(dir_ / "notes.md", "# Notes\n\ntext\n");
  const std::string longName = std::string(81, 'n') + ".txt";
  writeText(dir_ / longName, "a title too long\n");
  for (const std::string& arguments : std::vector<std::string>{
           "--no-book large.txt", "--no-book large.md", "--no-book --wrap=40 large.txt",
           "--strict snow.txt", "--encoding utf-8 latin1.txt", "--theme bad.theme notes.md",
           "-t " + std::string(81, 'T') + " notes.md", longName}) {
    SCOPED_TRACE(arguments);
    const RunResult made = run("make " + arguments + " -o out.exe");
    const RunResult checked = run("check " + arguments);
    EXPECT_EQ(made.status, 2);
    EXPECT_EQ(checked.status, 2);
    EXPECT_NE(made.err.find(": error: "), std::string::npos) << made.err;
    EXPECT_EQ(checked.out, made.err);
    EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
  }
  // The size refusal names the source's last line that fits, which makes
  // a document.
  const RunResult refused = run("check --no-book large.txt");
  EXPECT_EQ(refused.out,
            "large.txt: error: the document does not fit the program segment: 6874 bytes too "
            "many (800 lines, 64800 text bytes; room for 57926 with that many lines)\n"
            "large.txt:717: note: the text fits up to here; split the file after this line into "
            "documents of their own\n");
  writeText(dir_ / "fits.txt", large.substr(0, 717 * 80));
  EXPECT_EQ(run("make fits.txt").status, 0);
  // Written out as a source, a text need not fit a document.
  const RunResult emitted = run("make --emit-source large.txt");
  EXPECT_EQ(emitted.status, 0) << emitted.err;
  EXPECT_EQ(emitted.out, large);
}

// make and view say the typographic characters in one line; view says all
// of a file's warnings in one line after the viewer; check lists each.
TEST_F(MakeCommand, MakeAndViewSumUpWhatCheckLists) {
  writeText(dir_ / "notes.txt", "a — b — c\n“quoted”\nsnow ☃\nicons ☃☃\n");
  const RunResult checked = run("check notes.txt");
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 6) << checked.out;
  const RunResult made = run("make notes.txt");
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.err,
            "notes.txt: warning: 4 typographic characters written in their closest code page "
            "437 form, first at notes.txt:1:3; `tildeshow check` lists them\n"
            "notes.txt:3:6: warning: U+2603 \"☃\" has no code page 437 form at all; written as "
            "\"?\"\n"
            "notes.txt:4:7: warning: 2 characters \"☃☃\" have no code page 437 form at all; "
            "written as \"??\"\n");
  const RunResult viewed = run("view notes.txt");
  EXPECT_EQ(viewed.status, 0);
  EXPECT_EQ(viewed.err,
            "notes.txt: 2 warnings, the first at line 3, and 4 typographic characters in their "
            "closest code page 437 form; `tildeshow check` lists them\n");
}

// --plain stores every tilde as the literal tilde; the text given back by
// `text --utf8` makes the same document again without --plain.
TEST_F(MakeCommand, PlainTextRoundTripsThroughText) {
  const std::string source = "cd ~/projects\nsee ~ab12, ~~ and ~#1 ~\n~/Q\n";
  writeText(dir_ / "tildes.txt", source);
  const RunResult made = run("make --plain tildes.txt");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string back = run("text --utf8 tildes.exe").out;
  std::string doubled;
  for (const char c : source) doubled += c == '~' ? std::string("~~") : std::string(1, c);
  EXPECT_EQ(back, doubled);
  writeText(dir_ / "again.txt", back);
  ASSERT_EQ(run("make again.txt").status, 0);
  const DocumentImage plain = image("tildes.exe"), remade = image("again.exe");
  const auto first = plain.text();
  const auto second = remade.text();
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()),
            std::vector<uint8_t>(second.begin(), second.end()));
}

// --emit-source writes the markup made from Markdown: to standard output as a
// filter, to OUT with -o; made again, it gives the same document.
TEST_F(MakeCommand, EmitSourceWritesTheMarkupMadeFromMarkdown) {
  writeText(dir_ / "notes.md", "# Notes\n\nA *short* text — with ~tildes.\n\n## More\n\nEnd.\n");
  const RunResult emitted = run("make --emit-source notes.md");
  ASSERT_EQ(emitted.status, 0) << emitted.err;
  EXPECT_EQ(emitted.err,
            "notes.md: warning: 1 typographic character written in its closest code page 437 "
            "form, at notes.md:3:16; `tildeshow check` lists it\n");
  EXPECT_EQ(emitted.out.rfind("~1F~1EF1~1F   Notes\n~1EF2~1F     More\n", 0), 0u) << emitted.out;
  EXPECT_NE(emitted.out.find("\nA ~1Dshort~1F text - with ~~tildes.\n"), std::string::npos)
      << emitted.out;
  EXPECT_FALSE(fs::exists(dir_ / "notes.exe"));

  ASSERT_EQ(run("make --from markdown --emit-source notes.md -o notes.txt").status, 0);
  EXPECT_EQ(readText(dir_ / "notes.txt"), emitted.out);
  ASSERT_EQ(run("make notes.md").status, 0);
  ASSERT_EQ(run("make -t Notes notes.txt -o by-hand.exe").status, 0);
  const DocumentImage made = image("notes.exe"), finished = image("by-hand.exe");
  const auto fromMarkdown = made.text();
  const auto byHand = finished.text();
  EXPECT_EQ(std::vector<uint8_t>(fromMarkdown.begin(), fromMarkdown.end()),
            std::vector<uint8_t>(byHand.begin(), byHand.end()));
  EXPECT_EQ(titleOf(image("notes.exe")), titleOf(image("by-hand.exe")));
}

TEST_F(MakeCommand, UsageErrorsSayWhatIsWrongAndWhereTheHelpIs) {
  writeText(dir_ / "vew", "a file, not a command\n");
  struct Case {
    std::string arguments;
    std::string line;  // the whole of standard error
  };
  const std::vector<Case> cases = {
      {"veiw doc.exe", "no file or command named veiw; did you mean view? (see tildeshow --help)"},
      {"veiw", "no file or command named veiw; did you mean view? (see tildeshow --help)"},
      {"mkae notes.txt",
       "no file or command named mkae; did you mean make? (see tildeshow --help)"},
      {"chek", "no file or command named chek; did you mean check? (see tildeshow --help)"},
      {"view --bogus x",
       "The following argument was not expected: --bogus (see tildeshow view --help)"},
      {"make", "INPUT is required (see tildeshow make --help)"},
      {"--commands=maybe x", "--commands: maybe not in {ask,allow,deny} (see tildeshow --help)"},
      // One policy: --commands twice is refused wherever the two stand, as
      // any option taking a value is. Before, the one after view won.
      {"view --commands=deny --commands=allow x",
       "--commands: At Most 1 required but received 2 (see tildeshow view --help)"},
      {"--commands=deny view --commands=allow x",
       "--commands is given before and after view; give it once"},
      {"--commands deny view --commands ask x",
       "--commands is given before and after view; give it once"},
      {"-t One view --title Two x", "--title is given before and after view; give it once"},
      // The same with a file that is there: the quick reading of the
      // viewing forms leaves all of these to the command line.
      {"--commands=deny view --commands=allow vew",
       "--commands is given before and after view; give it once"},
      {"view --commands=maybe vew",
       "--commands: maybe not in {ask,allow,deny} (see tildeshow view --help)"},
      {"view vew --bogus",
       "The following argument was not expected: --bogus (see tildeshow view --help)"},
      // A word far from every command is a file that is not there.
      {"notes", "cannot read notes: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult refused = run(c.arguments);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "tildeshow: " + c.line + "\n");
    EXPECT_EQ(refused.out, "");
  }
  // A file that is there is shown, however close its name is to a command's,
  // and the same through view with its options on either side.
  for (const char* arguments :
       {"vew", "view vew", "view --commands=deny vew", "--commands deny view --keep-screen vew"}) {
    SCOPED_TRACE(arguments);
    const RunResult shown = run(arguments);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "a file, not a command\n");
  }

  const RunResult version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind(std::string("tildeshow ") + TILDESHOW_VERSION + "\n", 0), 0u)
      << version.out;
  EXPECT_NE(version.out.find("document images: DOS executables (MZ) for an 80x25 text screen"),
            std::string::npos)
      << version.out;
}

}  // namespace
}  // namespace tildeshow
