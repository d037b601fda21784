// tildeshow info through the built binary: what it prints for a good image,
// its notes, and the one line and status 2 for a refused file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "support/binary_folder.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status = -1;
  std::string out, err;
};

class InfoCommand : public BinaryInFolder {
 protected:
  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    writeBytes(p, bytes);
    return p;
  }
  CommandRun info(const fs::path& file) {
    const std::string command = "'" + binary_ + "' info '" + file.string() + "' >'" +
                                (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    CommandRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(dir_ / "out");
    run.err = readText(dir_ / "err");
    return run;
  }
};

TEST_F(InfoCommand, DescribesAGoodImage) {
  ImageBuild image = build(bytesOf("first\r\nsecond \xB1\r\nthird\r\n"), "Info \xDB title");
  ASSERT_EQ(image.error, "");
  std::vector<uint8_t> bytes = image.bytes;
  bytes.push_back('!');  // one byte after the LineTable: a note, not a refusal
  const CommandRun run = info(write("doc.exe", bytes));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& line : {
           std::string("title:          Info \u2588 title\n"),
           std::string("lines:          3\n"),
           std::string("text length:    24 bytes\n"),
           "image size:     " + std::to_string(image.bytes.size() - 64) + " bytes",
           "file size:      " + std::to_string(bytes.size()) + " bytes\n",
           "room left:      " + std::to_string(0xFFF0 - 0x1768 - 24 - 8) + " bytes",
           std::string("viewer code:    this version's viewer"),
           std::string("key table:      standard\n"),
           std::string("  enter the name of the file from the DOS prompt.\n"),
           std::string("  1 byte after the end of the LineTable"),
           std::string("checks passed\n"),
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\n" << run.out;
}

// What an image made elsewhere may hold that this version would not write.
TEST_F(InfoCommand, WarnsAboutCodeKeysAndAnEndAboveTheLoadersStack) {
  ImageBuild made = build(bytesOf("one\r\ntwo\r\n"), "t");
  ASSERT_EQ(made.error, "");
  auto at = [](uint32_t address) { return address - 0xC0; };
  auto fill = [&](std::vector<uint8_t>& f, uint32_t from, uint32_t to, uint8_t value) {
    std::fill(f.begin() + at(from), f.begin() + at(to), value);
  };
  auto put = [](std::vector<uint8_t>& f, std::size_t offset, uint32_t value) {
    f[offset] = static_cast<uint8_t>(value);
    f[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  // The last line grown by `extra` bytes: the image then ends that much later.
  auto grown = [&](std::vector<uint8_t> f, uint32_t extra) {
    const uint32_t tableAt = word(f, at(0x11DB));
    const std::vector<uint8_t> table(f.begin() + at(tableAt), f.end());
    f.resize(at(tableAt) - 2);  // up to the last line's CR LF
    f.insert(f.end(), extra, 'x');
    f.insert(f.end(), {'\r', '\n'});
    f.insert(f.end(), table.begin(), table.end());
    put(f, at(0x11D7), word(f, at(0x11D7)) + extra);  // textLength
    put(f, at(0x11DB), tableAt + extra);              // lineTableAddress
    put(f, f.size() - 2, tableAt + extra);            // the end entry
    put(f, 0x02, static_cast<uint32_t>(f.size() % 512));
    put(f, 0x04, static_cast<uint32_t>((f.size() + 511) / 512));
    put(f, 0x0A, 0x1000 - static_cast<uint32_t>((f.size() - 64 + 15) / 16));
    return f;
  };
  std::vector<uint8_t> noKeys = made.bytes;
  fill(noKeys, 0x1085, 0x1094, 0);
  std::vector<uint8_t> quitOnNoKey = made.bytes;
  fill(quitOnNoKey, 0x1089, 0x108A, 0xFF);
  std::vector<uint8_t> oneRet = made.bytes;
  fill(oneRet, 0x0100, 0x010E, 0);
  fill(oneRet, 0x02EC, 0x0F50, 0);
  fill(oneRet, 0x1674, 0x1768, 0);
  std::vector<uint8_t> noCode = oneRet;
  oneRet[at(0x0100)] = 0xC3;
  const uint32_t size = static_cast<uint32_t>(made.bytes.size()) - 64;
  const std::vector<uint8_t> full = grown(made.bytes, 0x10000 - 0x100 - size);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a KeyTable of zeros",
       noKeys,
       {"key table:\n  KeyTable entry 1 (columns left) holds 0x00 (no key), not 0x4B (Left)\n",
        "  KeyTable entry 5 (quit) holds 0x00 (no key), not 0x01 (Esc)\n",
        "  KeyTable entry 15 (auto-scroll backward) holds 0x00 (no key), not 0x16 (U)\n",
        "  no key reaches the quit command: Esc quits all the same\n",
        "viewer code:    this version's viewer"}},
      {"a quit key no key gives",
       quitOnNoKey,
       {"key table:\n  KeyTable entry 5 (quit) holds 0xFF, not 0x01 (Esc)\n",
        "  no key reaches the quit command: Esc quits all the same\n"}},
      {"code that is a single ret",
       oneRet,
       {"viewer code:    other code: ", " of its 3428 bytes differ from this version's viewer",
        "key table:      standard\n"}},
      {"no code at all", noCode, {"viewer code:    none: the code regions hold only zeros"}},
      {"an image that ends at 0x10000",
       full,
       {"room left:      0 bytes", "  the image ends at 0x10000, 16 bytes above 0xFFF0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandRun run = info(write("elsewhere.exe", c.bytes));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = c.lines;
    expected.push_back("checks passed, with the warnings above");
    for (const std::string& line : expected)
      EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\n" << run.out;
  }
}

TEST_F(InfoCommand, RefusedFileIsOneLineAndStatus2) {
  ImageBuild image = build(bytesOf("a\r\nb\r\n"), "t");
  ASSERT_EQ(image.error, "");
  std::vector<uint8_t> bytes = image.bytes;
  bytes[0x08] = 3;  // header size
  const CommandRun run = info(write("bad.exe", bytes));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tildeshow: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("header size at file offset 0x08"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

  const CommandRun missing = info(dir_ / "no-such-file");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

}  // namespace
}  // namespace tildeshow::test
