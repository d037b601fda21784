// tildeshow check, text, view and info on what make wrote, run as the
// built binary: an image's text and KeyTable checked, the image a
// self-displaying executable carries (of the current form and the earlier
// one) read by every command, view of any input into a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "image/image_layout.h"
#include "image/native_trailer.h"
#include "make_command.h"

namespace tildeshow {
namespace {

namespace fs = std::filesystem;
using test::MakeCommand;
using test::readBytes;
using test::readText;
using test::RunResult;
using test::writeText;

// Given an image, check reads the text it carries as stored, and names the
// KeyTable entries that differ from the standard table.
TEST_F(MakeCommand, CheckReadsAnImageAndItsKeyTable) {
  writeText(dir_ / "doc.txt", "fine\n\t~/Y\n");
  ASSERT_EQ(run("make doc.txt").status, 0);
  std::vector<uint8_t> bytes = readBytes(dir_ / "doc.exe");
  const std::size_t table = layout::kKeyTable.address - layout::kFileToAddress;
  bytes[table + 4] = 0;     // no quit key
  bytes[table + 6] = 0x3B;  // PgDn's command on F1
  std::ofstream(dir_ / "keys.exe", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  const RunResult stored = run("check doc.exe");
  EXPECT_EQ(stored.status, 1);
  // make expanded the tab: the sequence stands in column 9 of the stored text.
  EXPECT_EQ(stored.out,
            "doc.exe:2:9: warning: \"~/Y\" is no command; it shows nothing and does "
            "nothing\n");

  const RunResult keys = run("check keys.exe");
  EXPECT_EQ(keys.status, 1);
  for (const char* line : {
           "keys.exe: warning: KeyTable entry 5 (quit) holds 0x00 (no key), not 0x01 (Esc)\n",
           "keys.exe: warning: KeyTable entry 7 (page down) holds 0x3B (F1), not 0x51 (PgDn)\n",
           "keys.exe: warning: no key reaches the quit command: Esc quits all the same\n",
       })
    EXPECT_NE(keys.out.find(line), std::string::npos) << "missing: " << line << keys.out;
  EXPECT_EQ(std::count(keys.out.begin(), keys.out.end(), '\n'), 4) << keys.out;

  writeText(dir_ / "clean.txt", "fine\n");
  ASSERT_EQ(run("make --native -o clean clean.txt").status, 0);
  const RunResult clean = run("check clean");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");
}

TEST_F(MakeCommand, NativeExecutableCarriesTheImage) {
  writeText(dir_ / "self.txt", "shown by itself\n");
  ASSERT_EQ(run("make --native self.txt -o self").status, 0);
  const auto file = readBytes(dir_ / "self");
  const auto carried = appendedImage(file);
  ASSERT_TRUE(carried);
  auto read = DocumentImage::read({carried->begin(), carried->end()});
  ASSERT_TRUE(read.image) << read.error;
  const auto text = read.image->text();
  EXPECT_EQ(std::string(text.begin(), text.end()), "shown by itself\r\n");
  // The executable part is the viewer the build makes beside tildeshow, unchanged.
  const auto program = readBytes(fs::path(binary_).parent_path() / "tildeshow-viewer");
  ASSERT_FALSE(program.empty());
  EXPECT_TRUE(std::equal(program.begin(), program.end(), file.begin()));
  EXPECT_EQ(file.size(), program.size() + carried->size() + kNativeTrailerBytes);
  EXPECT_NE(fs::status(dir_ / "self").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(run("text self").out, "shown by itself\r\n");

  // A file of the earlier form, a whole tildeshow before the image, far
  // larger than the viewer, is read by every command as well.
  std::vector<uint8_t> old = readBytes(binary_);
  old.insert(old.end(), carried->begin(), carried->end());
  const auto trailer = nativeTrailer(static_cast<uint32_t>(carried->size()));
  old.insert(old.end(), trailer.begin(), trailer.end());
  test::writeBytes(dir_ / "old", old);
  for (const char* name : {"self", "old"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(std::string("text ") + name).out, "shown by itself\r\n");
    EXPECT_EQ(run(std::string("view ") + name).out, "shown by itself\n");
    const RunResult checked = run(std::string("check ") + name);
    EXPECT_EQ(checked.status, 0) << checked.err;
    const RunResult info = run(std::string("info ") + name);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("a self-displaying executable"), std::string::npos) << info.out;
  }
}

// Standard output here is a file: view gives the text of whatever it is
// given as its reader sees it (in the locale's character set, UTF-8 here),
// with make's options for a text wherever they are written and its
// warnings on standard error; --raw gives it as text --utf8 does.
TEST_F(MakeCommand, ViewIntoAFileGivesTheTextOfAnImageAnExecutableOrASource) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  writeText(dir_ / "notes.txt", "Tab\there, ~4Ecolour~1F, a ~/Y slip\n\xE2\x95\x94\xE2\x95\x97\n");
  ASSERT_EQ(run("make notes.txt -o notes.img").status, 0);
  ASSERT_EQ(run("make --native notes.txt -o notes").status, 0);
  const std::string stored = run("text --utf8 notes.img").out;
  ASSERT_EQ(stored, "Tab     here, ~4Ecolour~1F, a ~/Y slip\n╔╗\n");
  EXPECT_EQ(run("--raw notes.img").out, stored);
  EXPECT_EQ(run("view notes.txt --raw").out, stored);
  const std::string text = "Tab     here, colour, a  slip\n╔╗\n";
  const std::string warning = "notes.txt:1:27: warning: \"~/Y\" is no command";
  const std::string piped = "standard input:1:27: warning: \"~/Y\" is no command";
  const std::string source = readText(dir_ / "notes.txt");
  const std::string image = readText(dir_ / "notes.img");
  struct Case {
    std::string arguments;
    std::string input;    // standard input
    std::string warning;  // on standard error; empty: nothing there
  };
  const std::vector<Case> cases = {
      {"notes.img", "", ""},
      {"view notes", "", ""},
      {"notes.txt", "", warning},
      {"view notes.txt", "", warning},
      {"-", source, piped},
      {"", source, piped},  // standard input that is not a terminal
      {"view -", image, ""},
      {"", image, ""},
      // The viewing options in every order and spelling.
      {"--commands deny notes.img", "", ""},
      {"notes --mouse --commands=allow", "", ""},
      {"--mouse --mouse notes.txt", "", warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult viewed = run(c.arguments, c.input);
    EXPECT_EQ(viewed.status, 0) << viewed.err;
    EXPECT_EQ(viewed.out, text);
    if (c.warning.empty())
      EXPECT_EQ(viewed.err, "");
    else
      EXPECT_EQ(viewed.err.rfind(c.warning, 0), 0u) << viewed.err;
  }

  // What the command line refuses stays refused, however short the command.
  for (const std::string arguments :
       {"--commands bogus notes.img", "--commands deny --commands allow notes.img",
        "--commands= notes.img", "notes.img notes.img", "--commands"}) {
    SCOPED_TRACE(arguments);
    const RunResult refused = run(arguments);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("(see tildeshow --help)"), std::string::npos) << refused.err;
  }
  // A file named as a subcommand is not shown in its place: the word is the
  // subcommand. The names are those the command line's help lists, so that a
  // subcommand missing from main.cpp's own list, which it reads before any
  // command line is built, is caught here.
  std::istringstream help(run("--help").out);
  std::vector<std::string> subcommands;
  for (std::string line; std::getline(help, line) && line != "Subcommands:";) {
  }
  for (std::string line; std::getline(help, line) && !line.empty();)
    if (line.starts_with("  ") && line[2] != ' ')
      subcommands.push_back(line.substr(2, line.find(' ', 2) - 2));
  ASSERT_EQ(std::count(subcommands.begin(), subcommands.end(), "view"), 1) << help.str();
  for (const std::string& name : subcommands) {
    SCOPED_TRACE(name);
    const std::string shown = "the file named " + name + "\n";
    writeText(dir_ / name, shown);
    EXPECT_EQ(run("./" + name).out, shown);  // the file, named so that it is one
    EXPECT_EQ(run(name).out.find(shown), std::string::npos) << "the file was shown";
    fs::remove(dir_ / name);
  }
  // make's options reach the text before or after view.
  for (const std::string arguments :
       {"--tabs 0 view notes.txt", "view --tabs 0 notes.txt", "--tabs 0 notes.txt", "--tabs=0 -"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(run(arguments, source).out, "Tab○here, colour, a  slip\n╔╗\n");
  }
  writeText(dir_ / "latin1.txt", "caf\xE9\n");
  for (const std::string arguments :
       {"--encoding=utf-8 view latin1.txt", "view --encoding utf-8 latin1.txt"}) {
    SCOPED_TRACE(arguments);
    const RunResult refused = run(arguments);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "latin1.txt:1:4: error: not valid UTF-8 (byte 0xE9)\n");
    EXPECT_EQ(refused.out, "");
  }
  // A text too long for a document is a book, whose whole text is written;
  // kept to one image, it gets make's own refusal.
  std::string lines;
  for (int i = 0; i < 1500; ++i) lines += std::string(79, 'x') + "\n";
  writeText(dir_ / "long.txt", lines);
  const RunResult whole = run("long.txt");
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(whole.out == lines) << whole.out.size() << " bytes, not " << lines.size();
  const RunResult made = run("make --no-book long.txt -o long.img");
  const RunResult viewed = run("--no-book long.txt");
  EXPECT_EQ(viewed.status, 2);
  EXPECT_NE(viewed.err.find("does not fit the program segment"), std::string::npos) << viewed.err;
  EXPECT_EQ(viewed.err, made.err);
  EXPECT_EQ(viewed.out, "");
}

}  // namespace
}  // namespace tildeshow
