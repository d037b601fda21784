// A text too large for one image made into a book: where it is cut, that
// every part is an image whose text is the text's, and the contents, whose
// part lines only a jump, a go to line or a find reaches, on both viewers.

#include "authoring/book.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "authoring/prepare.h"
#include "book_fixtures.h"
#include "image/book.h"
#include "image/image_writer.h"
#include "support/keys.h"
#include "support/scenario.h"

namespace tildeshow {
namespace {

using test::Scenario;
namespace key = test::key;
using test::markdownNews;
using test::newsText;

PreparedSource prepare(const std::string& source, const std::string& name,
                       BookMode book = BookMode::whenTooLarge) {
  AuthoringOptions options;
  options.book = book;
  options.defaultTitle = name;
  return prepareSource({reinterpret_cast<const uint8_t*>(source.data()), source.size()}, name,
                       options);
}

std::string bytesAsString(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// The lines of a part's text, without their CR LF.
std::vector<std::string> linesOf(std::span<const uint8_t> text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      lines.push_back(line);
      line.clear();
      ++at;
    } else {
      line += static_cast<char>(text[at]);
    }
  }
  return lines;
}

struct MadeBook {
  PreparedSource prepared;
  BookImages images;
  std::vector<DocumentImage> parts;
};

MadeBook makeBook(const std::string& source, const std::string& name) {
  MadeBook book{prepare(source, name), {}, {}};
  EXPECT_FALSE(book.prepared.failed());
  book.images = bookImages(book.prepared, "NEWS.EXE", std::nullopt);
  EXPECT_EQ(book.images.error, "");
  for (const NamedImage& part : book.images.parts) {
    ImageReadResult read = DocumentImage::read(part.bytes);
    EXPECT_TRUE(read.image) << part.name << ": " << read.error;
    if (read.image) book.parts.push_back(std::move(*read.image));
  }
  return book;
}

TEST(Book, CutsAtTheBestPlaceInTheSecondHalfOfEachPartsRoom) {
  // Lines of 100 bytes, as many as fit a part with its end lines: a
  // heading in the second half wins over later empty lines; one in the
  // first half is passed over for them; with neither, the part is as long
  // as fits.
  const auto cutsOf = [](std::map<uint32_t, CutRank> ranks, uint32_t count) {
    std::vector<CutLine> lines(count, CutLine{100, CutRank::anyLine});
    for (const auto& [line, rank] : ranks) lines[line].rank = rank;
    return chooseCuts(lines, [](uint32_t, uint32_t) { return PartExtra{}; });
  };
  uint32_t most = 0;
  while (100 * (most + 1) + kPartEndBytes <= textRoom(most + 1 + kPartEndLines)) ++most;
  ASSERT_EQ(most, 582u);
  struct Case {
    std::map<uint32_t, CutRank> ranks;
    uint32_t count;
    std::vector<uint32_t> starts;
  };
  const std::vector<Case> cases = {
      {{{400, CutRank::heading}, {500, CutRank::afterEmpty}}, 900, {0, 400}},
      {{{100, CutRank::heading}, {500, CutRank::afterEmpty}, {520, CutRank::afterEmpty}},
       900,
       {0, 520}},
      {{{300, CutRank::block}, {350, CutRank::block}}, 900, {0, 350}},
      {{}, 1500, {0, most, 2 * most}},
      {{}, most, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(cutsOf(c.ranks, c.count).starts, c.starts);
  // A line no part can hold, and more parts than a book holds.
  std::vector<CutLine> lines(10, CutLine{100, CutRank::anyLine});
  lines[4].bytes = 70000;
  const Cuts tooLong = chooseCuts(lines, [](uint32_t, uint32_t) { return PartExtra{}; });
  EXPECT_EQ(tooLong.lineTooLong, 4u);
  EXPECT_TRUE(tooLong.starts.empty());
  const std::vector<CutLine> many(251 * most, CutLine{100, CutRank::anyLine});
  EXPECT_TRUE(chooseCuts(many, [](uint32_t, uint32_t) { return PartExtra{}; }).tooManyParts);
}

TEST(Book, ATextsPartsAreItsTextCutAtItsHeadingsAndEachFitsAnImage) {
  const std::string source = newsText(200'000);
  const MadeBook book = makeBook(source, "NEWS");
  ASSERT_GE(book.parts.size(), 4u);
  // Every part ends where it says the next one is; their own texts, one
  // after the other, are the text.
  const int parts = static_cast<int>(book.parts.size());
  std::string whole;
  for (int k = 1; k <= parts; ++k) {
    const DocumentImage& part = book.parts[k - 1];
    const std::string own = bytesAsString(partOwnText(part, k, parts));
    EXPECT_NE(own.size(), part.textLength()) << "part " << k << " has no end lines";
    whole += own;
    EXPECT_LE(part.imageEnd(), layout::kImageEndLimit);
    EXPECT_EQ(bytesAsString(storedTitle(part)),
              "NEWS (part " + std::to_string(k) + " of " + std::to_string(parts) + ")");
    // Each later part opens with a version's heading, or with the page a
    // form feed began.
    if (k > 1) {
      const std::vector<std::string> lines = linesOf(part.text());
      EXPECT_TRUE(lines[0].starts_with("Version 1.") || lines[0].empty()) << lines[0];
      if (lines[0].starts_with("Version")) {
        EXPECT_TRUE(lines[1].starts_with("====="));
      }
    }
  }
  EXPECT_EQ(whole, bytesAsString(book.prepared.text));
  const std::string last = bytesAsString(book.parts.back().text());
  EXPECT_TRUE(last.ends_with("\r\n\r\nEnd of part " + std::to_string(parts) +
                             ", the last. Esc returns to the contents.\r\n"));
  const std::string first = bytesAsString(book.parts.front().text());
  EXPECT_TRUE(
      first.ends_with("\r\nEnd of part 1. Esc returns to the contents; part 2 is F2 there.\r\n"))
      << first.substr(first.size() - 100);
}

TEST(Book, AMarkdownBooksPartsEachHaveTheirOwnMenuAndLabels) {
  const MadeBook book = makeBook(markdownNews(150'000), "NEWS.md");
  ASSERT_GE(book.parts.size(), 2u);
  for (std::size_t k = 0; k < book.parts.size(); ++k) {
    SCOPED_TRACE("part " + std::to_string(k + 1));
    const std::vector<std::string> lines = linesOf(book.parts[k].text());
    // The opening colour, then F1 for the part's first heading (the
    // book's title, then a release), which carries label 1.
    ASSERT_TRUE(lines[0].starts_with("~1F~1EF1~1F")) << lines[0];
    const std::string release = lines[0].substr(lines[0].find_first_not_of(' ', 11));
    const auto labelled = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.starts_with("~#1"); });
    ASSERT_NE(labelled, lines.end());
    EXPECT_NE(labelled->find(release), std::string::npos) << *labelled;
    // Parts begin at a release's heading, the first after its menu.
    const auto menuEnd = std::find(lines.begin(), lines.end(), "");
    EXPECT_EQ(menuEnd + 1, labelled) << *(menuEnd + 1);
    if (k > 0) {
      EXPECT_EQ(book.prepared.partHeadings[k],
                std::vector<uint8_t>(release.begin(), release.end()));
    }
  }
  // A book even of one part: the menu of the whole and its labels, as one
  // document has them.
  const PreparedSource one = prepare(markdownNews(2'000), "small.md", BookMode::always);
  const PreparedSource alone = prepare(markdownNews(2'000), "small.md");
  EXPECT_EQ(one.partLines, std::vector<uint32_t>{0});
  EXPECT_TRUE(alone.partLines.empty());
  EXPECT_EQ(bytesAsString(one.text), bytesAsString(alone.text));
}

TEST(Book, APartOpensInTheColourTheTextHadWhereItWasCut) {
  // A pager's text opens dim, so that bold stands out: every part does.
  std::string pager;
  for (int section = 0; pager.size() < 120'000; ++section) {
    pager += "S\bSE\bEC\bCT\bTI\bIO\bON\bN " + std::to_string(section) + "\n\n";
    for (int line = 0; line < 30; ++line) pager += "       the body of a man page section, line\n";
    pager += "\n";
  }
  const PreparedSource prepared = prepare(pager, "ls.txt");
  ASSERT_GE(prepared.partLines.size(), 2u);
  const BookImages images = bookImages(prepared, "LS.EXE", std::nullopt);
  for (const NamedImage& part : images.parts) {
    const auto read = DocumentImage::read(part.bytes);
    ASSERT_TRUE(read.image);
    EXPECT_EQ(bytesAsString(read.image->text().first(3)), "~17") << part.name;
  }
}

// The contents of 13 parts, as make writes it, and its parts' names.
std::vector<uint8_t> contentsOf13() {
  std::vector<std::vector<uint8_t>> descriptions;
  std::vector<std::string> names;
  for (int k = 1; k <= 13; ++k) {
    const std::string d = "Version " + std::to_string(k);
    descriptions.emplace_back(d.begin(), d.end());
    names.push_back("NEWS" + std::to_string(k) + ".EXE");
  }
  ImageSource source;
  source.text = contentsText(std::vector<uint8_t>{'N', 'E', 'W', 'S'}, descriptions, names);
  source.title = {'N', 'E', 'W', 'S'};
  return buildImage(source).bytes;
}

std::vector<std::string> commandsRun(const Scenario& s) {
  std::vector<std::string> tails;
  for (const auto& run : s.programsRun()) tails.push_back(run.tail);
  return tails;
}

TEST(Book, TheContentsRunsAPartOnlyWhereTheReaderAimsAtIt) {
  const std::vector<uint8_t> contents = contentsOf13();
  const int line12 = contentsPartLine(12, 13) + 1;
  {
    // Paging, End, scrolling line by line and by itself come back to the
    // top at the part lines' "~/T" and run nothing.
    Scenario s(contents);
    s.keys({key::pgDn, key::pgDn, key::pgDn, key::end, key::pgUp, key::pgUp});
    for (int i = 0; i < 30; ++i) s.keys({key::down});
    s.keys({key::ctrlS}).keyAt(2000, key::esc).until(2000).run();
    EXPECT_TRUE(commandsRun(s).empty());
    EXPECT_EQ(s.state().topLine, 0);
    EXPECT_EQ(s.rowText(1), "NEWS");
    EXPECT_EQ(s.rowText(5), "F1    Part 1 of 13: Version 1");
    EXPECT_EQ(s.rowText(15),
              "N " + std::to_string(contentsPartLine(11, 13) + 1) + "  Part 11 of 13: Version 11");
  }
  {
    // F2, F10, go to the line N names and a find of a part's name each run
    // their part once, and the contents' top comes back after the key.
    Scenario s(contents);
    s.keys({key::f(2), key::space, key::f(10), key::space, key::ch('n')});
    for (const char c : std::to_string(line12)) s.keys({key::ch(c)});
    s.keys({key::enter, key::space, key::ch('f')});
    for (const char c : std::string("news13.exe")) s.keys({key::ch(c)});
    s.keys({key::enter, key::space, key::esc}).run();
    EXPECT_EQ(commandsRun(s), (std::vector<std::string>{"/C NEWS2.EXE", "/C NEWS10.EXE",
                                                        "/C NEWS12.EXE", "/C NEWS13.EXE"}));
    EXPECT_TRUE(s.quit());
  }
  EXPECT_EQ(contentsPartNames(*DocumentImage::read(contents).image).size(), 13u);
}

TEST(Book, APartShownInPlaceEndsInTheContentsContinueMessageAndTop) {
  const MadeBook book = makeBook(newsText(140'000), "NEWS");
  ASSERT_EQ(book.parts.size(), 3u);
  std::map<std::string, std::vector<uint8_t>> files;
  for (const NamedImage& part : book.images.parts) files[part.name] = part.bytes;
  Scenario s(book.images.contents);
  s.book([&](std::string_view name) -> std::optional<std::vector<uint8_t>> {
     const auto found = files.find(std::string(name));
     if (found == files.end()) return std::nullopt;
     return found->second;
   })
      .commands(CommandPolicy::ask)
      .keys({key::f(2), key::down, key::esc, key::space, key::esc})
      .run();
  EXPECT_TRUE(commandsRun(s).empty()) << "a part is shown, not run";
  const auto& frames = s.frames();
  ASSERT_EQ(frames.size(), 5u);
  const auto row = [&](int frame, int r) { return test::rowText(frames[frame].cells, r); };
  EXPECT_EQ(row(1, 0), std::string(31, ' ') + "NEWS (part 2 of 3)");
  EXPECT_EQ(row(2, 1), row(1, 2)) << "Down moved the part one line";
  // Esc in the part: its screen stays, the continue message below it.
  EXPECT_EQ(row(3, 1), row(2, 1));
  EXPECT_EQ(row(3, 24), "Press any key to continue.......");
  EXPECT_EQ(frames[3].cursor.row, 24);
  EXPECT_EQ(row(4, 0), row(0, 0));
  EXPECT_EQ(row(4, 5), row(0, 5));
  EXPECT_TRUE(s.quit());
}

}  // namespace
}  // namespace tildeshow
