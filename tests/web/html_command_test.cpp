// tildeshow html and make --html, run as the built binary: the page holds
// the image, the title and the text; a text source becomes a page as make
// would make its image; refusals are one line and leave no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/binary_folder.h"

namespace {

namespace fs = std::filesystem;
using tildeshow::test::readText;

class HtmlCommand : public tildeshow::test::BinaryInFolder {
 protected:
  void SetUp() override {
    BinaryInFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A build without emscripten carries no page; these tests are about one.
    if (run("html -o probe.html") != 0 &&
        err_.find("without the browser viewer") != std::string::npos)
      GTEST_SKIP() << "this tildeshow carries no browser page";
    fs::remove(dir_ / "probe.html");
  }
  int run(const std::string& arguments) {
    const std::string command =
        "cd '" + dir_.string() + "' && '" + binary_ + "' " + arguments + " >/dev/null 2>.stderr";
    const int raw = std::system(command.c_str());
    err_ = readText(dir_ / ".stderr");
    fs::remove(dir_ / ".stderr");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  void write(const std::string& name, const std::string& text) {
    tildeshow::test::writeText(dir_ / name, text);
  }
  std::string err_;
};

TEST_F(HtmlCommand, ImageTextAndMakeGiveTheSamePage) {
  // The last line holds the text of a place in the page template: it stays text.
  write("notes.txt", "Fish & <chips>\n\xE2\x96\x91 shade\n{{TILDESHOW_IMAGE}}\n");
  ASSERT_EQ(run("make notes.txt -o notes.exe --html"), 0) << err_;
  ASSERT_EQ(run("html notes.exe -o from_image.html"), 0) << err_;
  ASSERT_EQ(run("html notes.txt"), 0) << err_;  // notes.html, beside it
  const std::string page = readText(dir_ / "from_image.html");
  EXPECT_EQ(readText(dir_ / "notes.html"), page);
  EXPECT_NE(page.find("<title>notes.txt</title>"), std::string::npos);
  EXPECT_NE(page.find(">notes.txt</h1>"), std::string::npos);
  // The text as the screen shows it, escaped for HTML in ASCII alone, with
  // LF line ends.
  const std::string shown = "Fish &amp; &lt;chips&gt;\n&#x2591; shade\n";
  const std::size_t text = page.find(shown + "{{TILDESHOW_IMAGE}}\n</pre>");
  EXPECT_NE(text, std::string::npos);
  EXPECT_EQ(page.find("{{TILDESHOW_"), text + shown.size());
  EXPECT_EQ(page.find("{{TILDESHOW_", text + shown.size() + 1), std::string::npos);
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << "the page is not ASCII";
  EXPECT_NE(page.find("id=\"image\">TV"), std::string::npos);  // "MZ" in base64
  // Nothing is fetched: no address of anything outside the page.
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos);
}

TEST_F(HtmlCommand, RefusalsAreOneLineAndLeaveNoFile) {
  write("bad.exe", std::string("MZ") + std::string(40, '\0'));
  write("page.html", "keep");
  write("ok.txt", "fine\n");
  struct Case {
    const char* arguments;
    const char* says;
    const char* absent;
  };
  const Case cases[] = {
      {"html bad.exe -o out.html", "bad.exe: ", "out.html"},
      {"html missing.txt -o out.html", "missing.txt", "out.html"},
      {"html page.html", "would replace the input", nullptr},
      {"html ok.txt -o no/such/folder/out.html", "no/such/folder", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.arguments), 2) << c.arguments;
    EXPECT_NE(err_.find(c.says), std::string::npos) << c.arguments << ": " << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    if (c.absent) {
      EXPECT_FALSE(fs::exists(dir_ / c.absent)) << c.arguments;
    }
  }
  EXPECT_EQ(readText(dir_ / "page.html"), "keep");
}

}  // namespace
