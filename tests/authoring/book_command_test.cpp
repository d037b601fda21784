// Books through the command line, as the built binary: what make writes
// and says, and what text, info, check, view and html make of the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "book_fixtures.h"
#include "image/book.h"
#include "make_command.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;
using test::MakeCommand;
using test::readBytes;
using test::readText;
using test::RunResult;
using test::writeText;

using BookCommand = MakeCommand;

std::vector<std::string> exeFiles(const std::vector<std::string>& names) {
  std::vector<std::string> exe;
  std::copy_if(names.begin(), names.end(), std::back_inserter(exe),
               [](const std::string& n) { return n.ends_with(".EXE") || n.ends_with(".exe"); });
  return exe;
}

TEST_F(BookCommand, MakeWritesTheContentsAndItsPartsWhoseTextIsTheWholeText) {
  writeText(dir_ / "NEWS", test::newsText(200'000));
  const RunResult made = run("make NEWS -o NEWS.EXE");
  ASSERT_EQ(made.status, 0) << made.err;
  // One line names what was written.
  const std::vector<std::string> names = exeFiles(files());
  const int parts = static_cast<int>(names.size()) - 1;
  ASSERT_GE(parts, 4);
  EXPECT_EQ(made.err, "NEWS: note: a book of " + std::to_string(parts) +
                          " parts: NEWS.EXE, the contents, and NEWS1.EXE to NEWS" +
                          std::to_string(parts) + ".EXE\n");
  for (int k = 1; k <= parts; ++k)
    EXPECT_LE(image("NEWS" + std::to_string(k) + ".EXE").imageEnd(), layout::kImageEndLimit);

  // text of the contents: the whole text as make converts it.
  const RunResult whole = run("text --utf8 NEWS.EXE");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const RunResult converted = run("make --emit-source NEWS");
  EXPECT_TRUE(whole.out == converted.out)
      << whole.out.size() << " bytes, not " << converted.out.size();

  // info lists the parts; check checks each and says it is a book.
  const RunResult info = run("info NEWS.EXE");
  EXPECT_NE(info.out.find("book:           the contents of " + std::to_string(parts) + " parts"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("  NEWS" + std::to_string(parts) + ".EXE:"), std::string::npos);
  const RunResult checked = run("check NEWS.EXE");
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "NEWS.EXE: note: the contents of a book of " + std::to_string(parts) +
                             " parts, each checked\n");
  const RunResult source = run("check NEWS");
  EXPECT_EQ(source.out, "NEWS: note: the text will be a book: its contents and " +
                            std::to_string(parts) + " parts, each a document of its own\n");

  // A part gone: text and check say which, and write nothing of the text.
  fs::remove(dir_ / "NEWS2.EXE");
  const RunResult missing = run("text NEWS.EXE");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "tildeshow: NEWS.EXE: its book's part NEWS2.EXE is missing or not of this book\n");
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(run("check NEWS.EXE").status, 2);
}

TEST_F(BookCommand, OneFileCarriesTheWholeBookWhereOneFileIsThePoint) {
  writeText(dir_ / "notes.md", test::markdownNews(150'000));
  const RunResult made = run("make --native notes.md -o notes");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find("notes, a self-displaying executable that carries them all"),
            std::string::npos)
      << made.err;
  EXPECT_EQ(exeFiles(files()), std::vector<std::string>{});
  const RunResult converted = run("make --emit-source notes.md");
  EXPECT_TRUE(run("text --utf8 notes").out == converted.out);
  EXPECT_NE(run("info notes").out.find("book:           the contents of"), std::string::npos);
  // Written into a file, the carried book gives its reader the whole text.
  const std::string viewed = run("view notes").out;
  EXPECT_NE(viewed.find("Release 1\n"), std::string::npos);
  EXPECT_NE(viewed.find("Release 60\n"), std::string::npos);
  EXPECT_EQ(viewed.find("End of part"), std::string::npos);
  // A text too large is a book in memory too: view writes the same.
  EXPECT_TRUE(run("notes.md").out == viewed);
}

TEST_F(BookCommand, ABookIsWrittenWholeOrNotAtAll) {
  writeText(dir_ / "NEWS2.EXE", test::newsText(140'000));  // a text of that name
  struct Case {
    std::string arguments;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"make NEWS2.EXE -o -", "a book is several files, which standard output cannot hold"},
      {"make NEWS2.EXE -o NEWS.EXE", "would replace the input NEWS2.EXE"},
      {"make NEWS2.EXE -o NEWS.EXE --notice /nonexistent", "/nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult refused = run(c.arguments);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(c.words), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(files(), std::vector<std::string>{"NEWS2.EXE"});
  }
  // A name too long for DOS: the parts' names cut, and said so.
  const RunResult cut = run("make NEWS2.EXE -o changelog.exe");
  ASSERT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.err.find("changelog.exe, the contents, and changel1.exe to changel3.exe (DOS "
                         "names: the name cut to changel, then the part's number)\n"),
            std::string::npos)
      << cut.err;
  EXPECT_NE(cut.err.find("warning: changelog.exe is no DOS file name"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "changel3.exe"));
  // --no-book keeps a text to one image, as before books.
  const RunResult single = run("make --no-book NEWS2.EXE -o single.exe");
  EXPECT_EQ(single.status, 2);
  EXPECT_NE(single.err.find("does not fit the program segment"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "single.exe"));
}

}  // namespace
}  // namespace tildeshow
