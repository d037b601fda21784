// The Markdown renderer: each construct's tilde markup, compared as text,
// and a rendered document shown by the viewer.

#include "authoring/markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/prepare.h"
#include "authoring/source_text.h"
#include "authoring/wrap.h"
#include "image/image_writer.h"
#include "platform/utf8.h"
#include "support/scenario.h"

namespace tildeshow {
namespace {

struct RenderCase {
  const char* what;
  const char* markdown;
  const char* source;  // the rendered tilde markup
  int width = 80;
};

TEST(Markdown, EachConstructBecomesItsMarkup) {
  const std::vector<RenderCase> cases = {
      {"headings by level, a rule under level 1, a menu for levels 1 and 2",
       "# Title\n\n## Part one\n\nText.\n\n### Detail\n\n## Part two\n",
       R"(~1F~1EF1~1F   Title
~1EF2~1F     Part one
~1EF3~1F     Part two

~#1~1ETitle~1F
~1E═════~1F

~#2~1APart one~1F

Text.

~1BDetail~1F

~#3~1APart two~1F
)"},
      {"emphasis, strong and code return to the colour around them",
       "Some *em*, **strong**, `code` and ***both***.\n\n## A *big* deal\n",
       R"(~1F~1EF1~1F     A big deal

Some ~1Dem~1F, ~1Estrong~1F, ~1Acode~1F and ~1Eboth~1F.

~#1~1AA ~1Dbig~1A deal~1F
)"},
      {"paragraphs wrapped to the width, hard breaks kept",
       "A paragraph long enough to be wrapped at forty cells, with a hard  \nbreak and a soft\n"
       "break.\n",
       R"(~1FA paragraph long enough to be wrapped at
forty cells, with a hard
break and a soft break.
)",
       40},
      {"a line that would end in a colour at the 80th cell breaks a word earlier",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx `abcd` "
       "more\n",
       R"(~1Fxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
~1Aabcd~1F more
)"},
      {"bullets by depth, numbers from the list's start, hanging indents, loose lists",
       "- one\n- two, with a text long enough to wrap under its own first word and not "
       "under the bullet\n  - nested\n    - deeper\n\n9. nine\n10. ten\n\n* loose\n\n* list\n",
       R"(~1F■ one
■ two, with a text long enough to wrap under its own first word and not under
  the bullet
  ∙ nested
    - deeper

9. nine
10. ten

■ loose

■ list
)"},
      {"block quotes with a bar, nested, with a list inside", "> quoted\n> > nested\n>\n> - item\n",
       R"(~1F~17│~1F quoted
~17│~1F
~17│~1F ~17│~1F nested
~17│~1F
~17│~1F ■ item
)"},
      {"code blocks keep their lines whole, tabs to 4, from the 80th cell in the body colour",
       "```\nif (x)\n\treturn;\n"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"
       "```\n\n    indented\n",
       R"(~1F~1Aif (x)~1F
~1A    return;~1F
~1Ayyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy~1Fyyyyyy

~1Aindented~1F
)"},
      {"a code line longer than a narrow width is kept whole too",
       "> ```\n> longer than twenty cells\n> ```\n", "~1F~17│~1F ~1Alonger than twenty cells~1F\n",
       20},
      {"tables in box drawing, aligned, a wide column fitted and its cells wrapped",
       "| a | b |\n|---|:-:|\n| 1 | 2 |\n\n| Left | Right |\n|:-----|------:|\n| word word "
       "word word word word word word word word word word word word word word word word word "
       "word | r |\n",
       R"(~1F~17┌───┬───┐~1F
~17│~1F a ~17│~1F b ~17│~1F
~17╞═══╪═══╡~1F
~17│~1F 1 ~17│~1F 2 ~17│~1F
~17└───┴───┘~1F

~17┌─────────────────────────────────────────────────────────────────────┬───────┐~1F
~17│~1F Left                                                                ~17│~1F Right ~17│~1F
~17╞═════════════════════════════════════════════════════════════════════╪═══════╡~1F
~17│~1F word word word word word word word word word word word word word    ~17│~1F     r ~17│~1F
~17│~1F word word word word word word word                                  ~17│~1F       ~17│~1F
~17└─────────────────────────────────────────────────────────────────────┴───────┘~1F
)"},
      {"a column as wide as its longest word while the others can give room",
       "| System | Architectures | Notes |\n|---|---|---|\n| GNU/Linux | x64 | kernel 4.18 or "
       "later, glibc 2.28 |\n",
       R"(~1F~17┌───────────┬───────────────┬──────────┐~1F
~17│~1F System    ~17│~1F Architectures ~17│~1F Notes    ~17│~1F
~17╞═══════════╪═══════════════╪══════════╡~1F
~17│~1F GNU/Linux ~17│~1F x64           ~17│~1F kernel   ~17│~1F
~17│~1F           ~17│~1F               ~17│~1F 4.18 or  ~17│~1F
~17│~1F           ~17│~1F               ~17│~1F later,   ~17│~1F
~17│~1F           ~17│~1F               ~17│~1F glibc    ~17│~1F
~17│~1F           ~17│~1F               ~17│~1F 2.28     ~17│~1F
~17└───────────┴───────────────┴──────────┘~1F
)",
       40},
      {"horizontal rules stop short of the 80th cell", "above\n\n***\n\nbelow\n",
       R"(~1Fabove

~17───────────────────────────────────────────────────────────────────────────────~1F

below
)"},
      {"links with their address, autolinks once, images as their text, entities",
       "[text](http://a.example/x) <http://b.example> <me@c.example> ![a picture](p.png) "
       "&copy; &#35; &nosuch;\n",
       "~1Ftext ~13(http://a.example/x)~1F http://b.example me@c.example a picture (C) # "
       "&nosuch;\n"},
      {"HTML as its text", "<div class=\"x\">\n  <b>hi</b>\n</div>\n\ninline <span>html</span>\n",
       R"(~1F<div class="x">
  <b>hi</b>
</div>

inline <span>html</span>
)"},
      {"HTML comments left out, in a block of their own, inline and over lines",
       "Before.\n\n<!-- a\ncomment -->\n\nAfter <!-- x --> here, <!-- and\nthere -->too.\n\n"
       "<!-- ends the block -->\nkept\n",
       R"(~1FBefore.

After here, too.

kept
)"},
      {"anchors with nothing in them left out, and a block or paragraph of nothing else",
       "<a name=\"top\"></a>\n\n## <a id=\"s\"></a> Setup\n\nSee <a name=\"x\"/> this.\n\n"
       "<div>\n<a name=\"y\"></a>\n</div>\n\n<a href=\"u\">a link</a> <a name=\"z\">text</a>\n",
       R"(~1F~1EF1~1F     Setup

~#1~1ASetup~1F

See this.

<div>
</div>

<a href="u">a link</a> <a name="z">text</a>
)"},
      {"an image in HTML as its alternative text, entities decoded; without one, nothing",
       "<p align=\"center\"><img src=\"logo.png\"\n  alt=\"The &amp; logo\"></p>\n\n"
       "Inline <IMG SRC=\"b.svg\" ALT='badge'> and <img src=a/b.png>.\n",
       R"(~1F<p align="center">The & logo</p>

Inline badge and .
)"},
      {"YAML front matter is no part of the text",
       "---\ntitle: Guide\nlayout: page\n---\n\nText.\n", "~1FText.\n"},
      {"a rule on the first line with no names under it is no front matter",
       "---\nA rule, then prose.\n\n---\n",
       R"(~1F~17───────────────────────────────────────────────────────────────────────────────~1F

A rule, then prose.

~17───────────────────────────────────────────────────────────────────────────────~1F
)"},
      {"links to anchors: their text, and the key of a labelled heading's label",
       "- [Install](#install)\n- [Use it](#Use-It)\n- [Deep](#deep)\n- [Gone](#gone)\n"
       "- [Elsewhere](other.md#x)\n\n[Go](#go-here), [the second A](#a-1)\n\n## Install\n\n"
       "## Use it\n\n### Deep\n\n<a name=\"go-here\"></a>\n\n## Start\n\n## A\n\n## A\n",
       R"(~1F~1EF1~1F     Install
~1EF2~1F     Use it
~1EF3~1F     Start
~1EF4~1F     A
~1EF5~1F     A

■ Install ~13(F1)~1F
■ Use it ~13(F2)~1F
■ Deep
■ Gone
■ Elsewhere ~13(other.md#x)~1F

Go ~13(F3)~1F, the second A ~13(F5)~1F

~#1~1AInstall~1F

~#2~1AUse it~1F

~1BDeep~1F

~#3~1AStart~1F

~#4~1AA~1F

~#5~1AA~1F
)"},
      {"tildes of the Markdown are literal everywhere",
       "cd ~/projects ~1F ~#1 ~~ `~/Q`\n\n```\n~4E code ~\n```\n",
       R"(~1Fcd ~~/projects ~~1F ~~#1 ~~~~ ~1A~~/Q~1F

~1A~~4E code ~~~1F
)"},
      {"a narrow width: lists, quotes and rules fit it",
       "- a list item that wraps\n\n> a quote that wraps too\n\n---\n",
       R"(~1F■ a list item that
  wraps

~17│~1F a quote that wraps
~17│~1F too

~17────────────────────~1F
)",
       20},
  };
  for (const RenderCase& c : cases) {
    MarkdownOptions options;
    options.width = c.width;
    const RenderedMarkdown r = renderMarkdown(c.markdown, options);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.source, c.source) << c.what;
  }
}

TEST(Markdown, TheFirstTenTopHeadingsGetF1ToF10) {
  std::string markdown;
  for (int i = 1; i <= 11; ++i) markdown += "## H" + std::to_string(i) + "\n\n";
  const RenderedMarkdown r = renderMarkdown(markdown);
  std::string menu;
  for (int i = 1; i <= 10; ++i)
    menu += "~1EF" + std::to_string(i) + "~1F" + std::string(i < 10 ? 5 : 4, ' ') + "H" +
            std::to_string(i) + "\n";
  EXPECT_EQ(r.source.substr(0, 3), "~1F");
  EXPECT_EQ(r.source.substr(3, menu.size()), menu);
  // The menu, its blank line, then a heading every second line.
  EXPECT_EQ(r.labelLines, (std::vector<uint32_t>{11, 13, 15, 17, 19, 21, 23, 25, 27, 29}));
  EXPECT_NE(r.source.find("\n~#9~1AH9~1F\n\n~#0~1AH10~1F\n\n~1AH11~1F\n"), std::string::npos)
      << r.source;
}

TEST(Markdown, TitleFromTheFirstTopHeadingElseTheFrontMatter) {
  struct Case {
    const char* markdown;
    const char* title;  // none: the file's name is make's to give
  };
  const std::vector<Case> cases = {
      {"Intro\n\n### Small *first*\n\n# Big *one*\n", "Big one"},
      {"## Second level only\n", ""},
      {"no heading\n", ""},
      {"---\ntitle: From the front\n---\n\n## Sub\n", "From the front"},
      {"---\ntitle: From the front\n---\n\n# Top\n", "Top"},
      {"---\nlayout: x\ntitle: \"A \\\"quoted\\\" one\" # note\n---\n", "A \"quoted\" one"},
      {"---\ntitle: 'It''s'\n---\n", "It's"},
      {"---\ntitle: >-\n  Folded\n  over lines\nnext: x\n---\n", "Folded over lines"},
      {"---\ntitle: plain # a comment\n---\n", "plain"},
      {"---\ntitle:\n---\n", ""},
      {"---\ntitle: Café — x\n---\n", "Café - x"},
  };
  for (const Case& c : cases) {
    const RenderedMarkdown r = renderMarkdown(c.markdown);
    EXPECT_EQ(r.title, c.title) << c.markdown;
    EXPECT_TRUE(r.warnings.empty()) << c.markdown;
  }
  // The front matter's characters are noted at their places too.
  const RenderedMarkdown dashed = renderMarkdown("---\ntitle: Café — x\n---\n");
  ASSERT_EQ(dashed.notes.size(), 1u);
  EXPECT_EQ(dashed.notes[0].line, 2u);
  EXPECT_EQ(dashed.notes[0].column, 13u);

  MarkdownOptions options;
  options.title = "Given";
  EXPECT_EQ(renderMarkdown("# Heading\n", options).title, "Given");

  // A title longer than the bar is cut, and says so where the cut falls.
  const RenderedMarkdown longer = renderMarkdown("# " + std::string(90, 'x') + "\n");
  EXPECT_EQ(longer.title, std::string(80, 'x'));
  ASSERT_EQ(longer.warnings.size(), 1u);
  EXPECT_EQ(longer.warnings[0].place, (MarkdownPlace{1, 83}));
  EXPECT_EQ(longer.warnings[0].message,
            "the title is 90 characters long; the title bar shows the first 80");
}

TEST(Markdown, TransliteratedCharactersAreNotedAtTheirMarkdownPlaces) {
  const RenderedMarkdown r = renderMarkdown("# Café — “x”\n\nA ✓ and ☃.\n");
  EXPECT_EQ(r.title, "Café - \"x\"");
  EXPECT_EQ(r.source,
            "~1F~1EF1~1F   Café - \"x\"\n"
            "\n"
            "~#1~1ECafé - \"x\"~1F\n"
            "~1E══════════~1F\n"
            "\n"
            "A √ and ?.\n");
  using enum CharacterForm;
  struct Note {
    uint32_t line, column;
    char32_t codePoint;
    CharacterForm form;
  };
  const std::vector<Note> expected = {
      {1, 8, U'—', transliterated}, {1, 10, U'“', transliterated}, {1, 12, U'”', transliterated},
      {3, 3, U'✓', transliterated}, {3, 9, U'☃', replaced},
  };
  ASSERT_EQ(r.notes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.notes[i].line, expected[i].line) << i;
    EXPECT_EQ(r.notes[i].column, expected[i].column) << i;
    EXPECT_EQ(r.notes[i].codePoint, expected[i].codePoint) << i;
    EXPECT_EQ(r.notes[i].form, expected[i].form) << i;
  }
}

TEST(Markdown, NulsAndBadBytesBecomeQuestionMarksAtTheirPlaces) {
  using namespace std::string_literals;
  const std::string markdown = "```\ncode\0 x\n```\n\npara\0y \xFF\n"s;
  const RenderedMarkdown r = renderMarkdown(markdown);
  EXPECT_EQ(r.source, "~1F~1Acode? x~1F\n\npara?y ?\n");
  ASSERT_EQ(r.notes.size(), 3u);
  for (const TransliterationNote& note : r.notes) {
    EXPECT_EQ(note.form, CharacterForm::replaced);
    EXPECT_EQ(note.codePoint, 0xFFFDu);
  }
  EXPECT_EQ(r.notes[0].line, 2u);
  EXPECT_EQ(r.notes[0].column, 5u);
  EXPECT_EQ(r.notes[1].line, 5u);
  EXPECT_EQ(r.notes[1].column, 5u);
  EXPECT_EQ(r.notes[2].line, 5u);
  EXPECT_EQ(r.notes[2].column, 8u);
}

TEST(Markdown, OutputLinesMapBackToTheMarkdown) {
  const RenderedMarkdown r = renderMarkdown("# Guide\n\nFirst *part*\nand more.\n\n- item\n");
  ASSERT_EQ(r.source,
            "~1F~1EF1~1F   Guide\n"
            "\n"
            "~#1~1EGuide~1F\n"
            "~1E═════~1F\n"
            "\n"
            "First ~1Dpart~1F and more.\n"
            "\n"
            "■ item\n");
  EXPECT_EQ(r.sourceLines, (std::vector<uint32_t>{1, 0, 1, 0, 0, 3, 0, 6}));
  struct Case {
    uint32_t line, column;
    MarkdownPlace place;
  };
  const std::vector<Case> cases = {
      {3, 7, {1, 3}},   // the G of Guide, after "~#1~1E"
      {3, 4, {1, 3}},   // the colour code that begins it
      {3, 1, {1, 0}},   // the label marker, made by the renderer
      {6, 1, {3, 1}},   // First
      {6, 10, {3, 8}},  // the p of part, after its colour code
      {6, 18, {4, 1}},  // and, on the Markdown's next line
      {1, 15, {1, 3}},  // the menu entry names its heading
      {8, 3, {6, 3}},   // the i of item, after the bullet
      {8, 1, {6, 0}},   // the bullet
      {4, 2, {0, 0}},   // the rule
      {99, 1, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r.placeOf(c.line, c.column), c.place) << c.line << ":" << c.column;
}

// The stored form (what an image carries) is the UTF-8 form in code page
// 437 with CR LF, character for character, with the same places; and every
// letter or digit of the text maps back to the same character of the
// Markdown, through colour codes, several source lines in one paragraph,
// prefixes, wrapping, code and a table.
TEST(Markdown, StoredTextAndPlacesAgreeWithTheMarkdown) {
  const std::vector<std::string> documents = {
      "# Title *one*\n\nSome **strong** and *em* and `code` text that goes on\nover a second "
      "line and wraps where the screen ends, Zürich — “x” €5 and ~tilde~.\n",
      "> quoted *words*\n> more\n\n1. first\n2. second **b**\n   - inner item that is long "
      "enough to wrap around the end of the line at eighty cells\n",
      "```\ncode\tline one\n  two\n```\n\n| a | b |\n|---|--:|\n| x1 | *y2* |\n| z3 | "
      "w4 w5 |\n\n## Sub &amp; head\n",
  };
  for (const std::string& markdown : documents) {
    SCOPED_TRACE(markdown);
    const RenderedMarkdown utf8 = renderMarkdown(markdown);
    MarkdownOptions options;
    options.stored = true;
    const RenderedMarkdown stored = renderMarkdown(markdown, options);
    std::vector<uint8_t> expected;
    for (char32_t c : utf8::toCodePoints(utf8.source)) {
      if (c == U'\n') {
        expected.insert(expected.end(), {'\r', '\n'});
        continue;
      }
      expected.push_back(cp437FromCodePoint(c).value_or('?'));
    }
    EXPECT_EQ(stored.stored, expected);
    EXPECT_TRUE(stored.source.empty());
    EXPECT_EQ(stored.sourceLines, utf8.sourceLines);

    std::vector<std::u32string> markdownLines;
    for (size_t at = 0; at <= markdown.size();) {
      const size_t end = std::min(markdown.find('\n', at), markdown.size());
      markdownLines.push_back(utf8::toCodePoints(markdown.substr(at, end - at)));
      at = end + 1;
    }
    uint32_t line = 0, letters = 0;
    for (size_t at = 0; at < utf8.source.size();) {
      const size_t end = utf8.source.find('\n', at);
      const std::u32string out = utf8::toCodePoints(utf8.source.substr(at, end - at));
      ++line;
      for (uint32_t column = 1; column <= out.size() + 1; ++column)
        EXPECT_EQ(stored.placeOf(line, column), utf8.placeOf(line, column))
            << line << ":" << column;
      for (size_t k = 0; k < out.size();) {
        const MarkupUnit unit = markupUnitAt(out, k);
        const char32_t c = out[k];
        const bool letter =
            (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
        if (unit.length == 1 && letter) {
          const MarkdownPlace place = utf8.placeOf(line, static_cast<uint32_t>(k + 1));
          if (place.column != 0) {
            ASSERT_LE(place.line, markdownLines.size());
            ASSERT_LE(place.column, markdownLines[place.line - 1].size());
            // A transliterated character's form ("EUR" for "€") all stands at it.
            const char32_t written = markdownLines[place.line - 1][place.column - 1];
            if (written < 0x80) {
              EXPECT_EQ(written, c) << "output " << line << ":" << k + 1;
              ++letters;
            }
          }
        }
        k += unit.length;
      }
      at = end + 1;
    }
    EXPECT_GT(letters, 20u);  // the check saw the text, not only markup
  }
}

TEST(Markdown, ThemeColoursAreTheOnesWritten) {
  MarkdownOptions options;
  options.theme.body = 0x07;
  options.theme.heading1 = 0x4E;
  options.theme.menuKey = 0x70;
  options.theme.code = 0x30;
  EXPECT_EQ(renderMarkdown("# Go\n\nrun `it`\n", options).source,
            "~07~70F1~07   Go\n"
            "\n"
            "~#1~4EGo~07\n"
            "~4E═══~07\n"
            "\n"
            "run ~30it~07\n");
}

// The document as the viewer shows it: the menu on the first page, a jump
// to a heading, and each part in its colour.
TEST(Markdown, TheViewerShowsTheMenuAndJumpsToTheHeadings) {
  const RenderedMarkdown r =
      renderMarkdown("Intro.\n\n# Guide\n\nFirst *part*.\n\n## Install\n\n    make\n\nDone.\n");
  const SourceText text = convertSource(
      std::span(reinterpret_cast<const uint8_t*>(r.source.data()), r.source.size()), {});
  ASSERT_EQ(text.error, "");
  ImageSource source;
  source.text = text.text;
  source.title.assign(r.title.begin(), r.title.end());
  ImageBuild build = buildImage(source);
  ASSERT_EQ(build.error, "");

  test::Scenario first(build.bytes);
  first.run();
  EXPECT_NE(first.rowText(0).find("Guide"), std::string::npos) << first.rowText(0);
  EXPECT_EQ(first.rowText(1), "F1   Guide");
  EXPECT_EQ(first.rowText(2), "F2     Install");
  EXPECT_EQ(first.attr(1, 0), 0x1E);
  EXPECT_EQ(first.attr(1, 3), 0x1F);

  test::Scenario jump(build.bytes);
  jump.keys({test::key::f(2)}).run();
  EXPECT_EQ(jump.state().topLine, static_cast<int16_t>(r.labelLines[1]));
  EXPECT_EQ(jump.state().columnOffset, 0);
  EXPECT_EQ(jump.rowText(1), "Install");
  EXPECT_EQ(jump.attr(1, 0), 0x1A);
  EXPECT_EQ(jump.attr(1, 7), 0x1F);  // the rest of the row: body colour again
  EXPECT_EQ(jump.rowText(3), "make");
  EXPECT_EQ(jump.attr(3, 0), 0x1A);
  EXPECT_EQ(jump.rowText(5), "Done.");
  EXPECT_EQ(jump.attr(5, 0), 0x1F);
}

// A code line longer than the screen: its tail scrolled into view, and the
// line after it in the body colour, not in the code's.
TEST(Markdown, TheViewerScrollsALongCodeLineToItsEnd) {
  std::string code;
  for (int i = 0; i < 10; ++i) code += "0123456789";
  const RenderedMarkdown r = renderMarkdown("```\n" + code + "\n```\n\nDone.\n");
  const SourceText text = convertSource(
      std::span(reinterpret_cast<const uint8_t*>(r.source.data()), r.source.size()), {});
  ASSERT_EQ(text.error, "");
  ImageSource source;
  source.text = text.text;
  ImageBuild build = buildImage(source);
  ASSERT_EQ(build.error, "");

  test::Scenario shown(build.bytes);
  shown.run();
  EXPECT_EQ(shown.rowText(1), code.substr(0, 80));
  EXPECT_EQ(shown.attr(1, 78), 0x1A);
  EXPECT_EQ(shown.rowText(3), "Done.");
  EXPECT_EQ(shown.attr(3, 0), 0x1F);

  // Two steps right skip 40 characters of the line, the document's opening
  // colour code and the code's among them.
  test::Scenario scrolled(build.bytes);
  scrolled.keys({test::key::right, test::key::right}).run();
  EXPECT_EQ(scrolled.rowText(1), code.substr(34));
}

// Through make, as an image stores it: a code line whole at any width,
// its end in the body colour; a line longer than the view scrolls to is
// told once; the title, without a level 1 heading, the file's name.
TEST(Markdown, MakeStoresCodeLinesWholeAndTellsWhatTheViewCannotReach) {
  const std::string code(100, 'c'), far(1200, 'f');
  const std::string markdown = "## Setup\n\n```\n" + code + "\n" + far + "\n" + far + "\n```\n";
  AuthoringOptions options;
  options.wrap = 40;
  options.defaultTitle = "guide.md";
  const PreparedSource prepared =
      prepareSource(std::span(reinterpret_cast<const uint8_t*>(markdown.data()), markdown.size()),
                    "guide.md", options);
  const std::string text(prepared.text.begin(), prepared.text.end());
  EXPECT_NE(text.find("\r\n~1A" + code.substr(0, 79) + "~1F" + code.substr(79) + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\n~1A" + far.substr(0, 79) + "~1F" + far.substr(79) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(std::string(prepared.title.begin(), prepared.title.end()), "guide.md");
  ASSERT_EQ(prepared.diagnostics.size(), 1u);
  EXPECT_EQ(prepared.diagnostics[0].text,
            "guide.md:5:1095: warning: 2 lines are longer than the 1100 characters that "
            "scrolling right shows, the first here: the rest of each is stored but never shown");
}

// However many constructs a line holds, each costs the same: the steps of
// twice the input are about twice as many, never four times.
TEST(Markdown, WorkGrowsAsTheInputWhateverALineHolds) {
  struct Case {
    const char* what;
    const char* unit;  // repeated on one line
    const char* tail;  // then once
  };
  const std::vector<Case> cases = {
      {"emphasis", "*a* ", "\n"},
      {"escapes", "\\*", "\n"},
      {"code spans", "`a` ", "\n"},
      {"links", "[a](b) ", "\n"},
      {"references to a definition on another line", "[a][r] ", "\n\n[r]: x\n"},
      {"entities", "&amp; ", "\n"},
      {"letters past ASCII", "é*b* ", "\n"},
      {"inline HTML", "<b>a</b> ", "\n"},
      {"links to anchors", "[a](#a) ", "\n\n# a\n"},
      {"comments and anchors left out", "<!-- x --> <a name=x></a> a ", "\n"},
      {"nested list items", "- ", "x\n"},
      {"nested quotes", "> ", "x\n"},
  };
  for (const Case& c : cases) {
    auto steps = [&](int units) {
      std::string markdown;
      for (int i = 0; i < units; ++i) markdown += c.unit;
      const RenderedMarkdown r = renderMarkdown(markdown + c.tail);
      EXPECT_EQ(r.error, "") << c.what;
      return static_cast<double>(r.steps);
    };
    const double once = steps(4000), twice = steps(8000);
    EXPECT_LT(twice, 2.2 * once) << c.what << ": " << once << " then " << twice;
  }
}

}  // namespace
}  // namespace tildeshow
