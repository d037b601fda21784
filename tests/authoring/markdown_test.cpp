// The Markdown renderer: each construct's tilde markup, compared as text,
// and a rendered document shown by the viewer.

#include "authoring/markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"code blocks keep their lines, tabs to 4, cut at the width with a marker",
       "```\nif (x)\n\treturn;\n"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"
       "```\n\n    indented\n",
       R"(~1F~1Aif (x)~1F
~1A    return;~1F
~1Ayyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy~1F»

~1Aindented~1F
)"},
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

TEST(Markdown, TitleFromTheFirstHeadingUnlessGiven) {
  EXPECT_EQ(renderMarkdown("Intro\n\n### Small *first*\n\n# Big\n").title, "Small first");
  EXPECT_EQ(renderMarkdown("no heading\n").title, "");
  MarkdownOptions options;
  options.title = "Given";
  EXPECT_EQ(renderMarkdown("# Heading\n", options).title, "Given");
  EXPECT_EQ(renderMarkdown("# " + std::string(90, 'x') + "\n").title, std::string(80, 'x'));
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

}  // namespace
}  // namespace tildeshow
