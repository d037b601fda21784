// What a document cannot do to the reader: send the terminal anything but
// glyphs, run a command the reader did not agree to, turn a typed file name
// into anything but that file, or make the viewer read outside its image.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_layout.h"
#include "support/scenario.h"
#include "term/presenter.h"

namespace tildeshow::test {
namespace {

namespace fs = std::filesystem;

// A terminal of 80x25 cells that understands only what the presenter is
// meant to send: CUP, ED 2 and SGR. Anything else is a fault.
struct TinyTerminal {
  std::array<std::string, kScreenRows * kScreenColumns> cells;
  int row = 0;
  int column = 0;
  std::vector<std::string> faults;

  TinyTerminal() { cells.fill(" "); }

  void feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
        continue;
      }
      const std::size_t length = utf8Length(b);
      if (length == 0 || i + length > bytes.size()) {
        fault("a byte 0x" + hex(b) + " that starts no UTF-8 character");
        ++i;
        continue;
      }
      const std::string character = bytes.substr(i, length);
      const char32_t point = decode(character);
      if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F))
        fault("a control character U+" + hex(static_cast<uint32_t>(point)));
      if (column >= kScreenColumns) {
        fault("a character past column 80 on row " + std::to_string(row));
      } else {
        cells[static_cast<std::size_t>(row * kScreenColumns + column)] = character;
        ++column;
      }
      i += length;
    }
  }

  std::string cell(int r, int c) const {
    return cells[static_cast<std::size_t>(r * kScreenColumns + c)];
  }

 private:
  static std::string hex(uint32_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kHex[v & 15]);
      v >>= 4;
    } while (v != 0);
    return s;
  }

  void fault(std::string what) { faults.push_back(std::move(what)); }

  static std::size_t utf8Length(uint8_t b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
  }

  char32_t decode(const std::string& s) {
    const auto b0 = static_cast<uint8_t>(s[0]);
    if (s.size() == 1) return b0;
    char32_t point = b0 & (0x7F >> s.size());
    for (std::size_t k = 1; k < s.size(); ++k) {
      const auto b = static_cast<uint8_t>(s[k]);
      if ((b & 0xC0) != 0x80) fault("a broken UTF-8 sequence");
      point = (point << 6) | (b & 0x3F);
    }
    return point;
  }

  // ESC [ parameters final: gives the index after the sequence.
  std::size_t escape(const std::string& bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      fault("an ESC that starts no control sequence");
      return i + 1;
    }
    std::size_t j = i + 2;
    std::string parameters;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'))
      parameters.push_back(bytes[j++]);
    if (j >= bytes.size()) {
      fault("a control sequence cut short");
      return j;
    }
    const char final = bytes[j];
    if (final == 'H') {
      int r = 1, c = 1;
      if (!parameters.empty() && std::sscanf(parameters.c_str(), "%d;%d", &r, &c) < 1)
        fault("a cursor move without numbers");
      if (r < 1 || r > kScreenRows || c < 1 || c > kScreenColumns)
        fault("a cursor move off the screen: " + parameters);
      row = std::clamp(r - 1, 0, kScreenRows - 1);
      column = std::clamp(c - 1, 0, kScreenColumns - 1);
    } else if (final == 'J') {
      if (parameters != "2") fault("an erase other than the whole screen");
      cells.fill(" ");
    } else if (final != 'm') {
      fault(std::string("a control sequence ending in ") + final);
    }
    return j + 1;
  }
};

bool rowHolds(const PcMachine& m, int r, const std::string& bytes) {
  std::string row;
  for (int c = 0; c < kScreenColumns; ++c) row.push_back(static_cast<char>(m.character(r, c)));
  return row.find(bytes) != std::string::npos;
}

// Every byte value, in a title, a status text and a document line: the
// machine shows each as its byte, and the presenter sends each cell as its
// glyph and nothing else, whatever the colour depth.
TEST(Security, EveryByteValueReachesTheTerminalOnlyAsAGlyph) {
  constexpr int kChunk = 52;  // fits a status text (63) and a title (80)
  for (int first = 0; first < 256; first += kChunk) {
    std::string title, status, text;
    std::string line;
    for (int b = first; b < std::min(first + kChunk, 256); ++b) {
      const char c = static_cast<char>(b);
      title.push_back(c);
      // The status text ends at "}" or CR; a document line at CR or LF.
      if (c != '}' && c != '\r' && c != '\n') status.push_back(c);
      if (c != '\r' && c != '\n') {
        text.push_back(c);
        line += c == '~' ? std::string("~~") : std::string(1, c);
      }
    }
    SCOPED_TRACE("bytes from " + std::to_string(first));
    Scenario s({"~/F{" + status + "}" + line}, title);
    s.run();
    const PcMachine& m = s.machine();
    EXPECT_TRUE(rowHolds(m, 0, title));
    EXPECT_TRUE(rowHolds(m, 1, text));
    EXPECT_TRUE(rowHolds(m, 24, status));

    for (const ColourDepth depth :
         {ColourDepth::monochrome, ColourDepth::eight, ColourDepth::sixteen, ColourDepth::direct}) {
      for (const Charset charset : {Charset::utf8, Charset::ascii}) {
        PresenterOptions options;
        options.colours = depth;
        options.charset = charset;
        Presenter presenter(options);
        TinyTerminal terminal;
        terminal.feed(presenter.frame(cellsOf(m), m.cursor()));
        EXPECT_TRUE(terminal.faults.empty()) << "depth " << int(depth) << ", charset "
                                             << int(charset) << ": " << terminal.faults.front();
        if (charset != Charset::utf8) continue;
        for (int r = 0; r < kScreenRows; ++r)
          for (int c = 0; c < kScreenColumns; ++c)
            ASSERT_EQ(terminal.cell(r, c), glyph(m.character(r, c)))
                << "depth " << int(depth) << ", row " << r << ", column " << c;
      }
    }
  }
}

// A document's command runs only when the policy allows it or the reader
// answers Y; under deny not even Y runs it. What runs is the command's text
// as one argument of the shell's -c, nothing added: the commands are run for
// real, with the host's runner, in the scenario's folder.
TEST(Security, ADocumentsCommandRunsOnlyWithConsent) {
  struct Case {
    CommandPolicy policy;
    std::vector<KeyEvent> answers;  // the keys after the page asks
    std::size_t runs;
  };
  const std::vector<KeyEvent> everythingButY = {key::ch('n'), key::ch('N'), key::enter,
                                                key::esc,     key::space,   key::ch('1'),
                                                key::ch('x'), key::f(1),    key::down};
  const Case cases[] = {
      {CommandPolicy::ask, everythingButY, 0},
      {CommandPolicy::ask, {key::ch('y')}, 1},
      {CommandPolicy::ask, {key::ch('Y')}, 1},
      {CommandPolicy::deny, {key::ch('y'), key::ch('Y')}, 0},
      {CommandPolicy::allow, {}, 1},
  };
  const std::string command = "echo ran >> ran.txt; echo $((6*7)) `echo x` >> ran.txt";
  for (const Case& c : cases) {
    for (const KeyEvent& answer :
         c.answers.empty() ? std::vector<KeyEvent>{key::space} : c.answers) {
      SCOPED_TRACE("policy " + std::to_string(int(c.policy)) + ", answer 0x" +
                   std::to_string(answer.charCode));
      Scenario s({"~/X{" + command + "}", "second line"});
      s.commands(c.policy).shell("/bin/sh");
      // The answer, typed once the question is up, then the key for the
      // message after the command, then Esc: the command's line is met
      // once, the guard keeps it from running again before a key reaches
      // the key loop.
      s.keyAt(1, answer).keys({key::space, key::esc}).run();
      EXPECT_EQ(s.programsRun().size(), c.runs);
      std::ifstream ran(s.folder() / "ran.txt", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ran), {}),
                c.runs == 1 ? "ran\n42 x\n" : "");
      if (c.runs == 1) {
        ASSERT_EQ(s.programsRun().size(), 1u);
        EXPECT_EQ(s.programsRun()[0].tail, "/C " + command);
        EXPECT_EQ(s.programsRun()[0].argv, (std::vector<std::string>{"/bin/sh", "-c", command}));
      }
    }
  }
}

std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The typed name goes to the file system as it stands: no shell sees it, no
// word of it is expanded, and "../" means the parent folder and nothing more.
TEST(Security, ATypedFileNameNamesThatFileAndNothingElse) {
  struct Case {
    std::string typed;
    std::string created;  // relative to the scenario's folder
  };
  const Case cases[] = {
      {"a name with spaces.txt", "a name with spaces.txt"},
      {"\"double\" 'single'", "\"double\" 'single'"},
      {"x;touch pwned;y", "x;touch pwned;y"},
      {"$(touch pwned)", "$(touch pwned)"},
      {"`touch pwned`", "`touch pwned`"},
      {"a|b&c>d<e", "a|b&c>d<e"},
      {"*", "*"},
      {"~", "~"},
      {"$HOME", "$HOME"},
      {"sub/../up.txt", "up.txt"},
      {"sub/../sub/in.txt", "sub/in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Any command the name turned into would run for real, in the folder.
    Scenario s({"a document", "of two lines"});
    s.shell("/bin/sh");
    fs::create_directory(s.folder() / "sub");
    s.keys({key::ch('t')}).keys(key::text(c.typed)).keys({key::enter}).run();
    EXPECT_EQ(filesUnder(s.folder()), std::vector<std::string>{c.created});
    std::ifstream in(s.folder() / c.created, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, "a document\r\nof two lines\r\n");
    EXPECT_TRUE(s.programsRun().empty());
    EXPECT_FALSE(fs::exists(s.folder() / "pwned"));
  }
}

// A file whose fields send the reader outside it is refused with one line;
// one that is odd but inside itself is shown without a read outside it.
TEST(Security, AnImageWhoseFieldsPointOutsideTheFileIsRefused) {
  namespace L = layout;
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i) + " ~1Ftext~/{5}");
  const std::vector<uint8_t> good = imageOf(lines);
  const auto offsetOf = [](uint16_t address) -> std::size_t { return address - L::kFileToAddress; };
  const auto wordAt = [&](const std::vector<uint8_t>& f, uint16_t address) {
    return static_cast<uint16_t>(f[offsetOf(address)] | f[offsetOf(address) + 1] << 8);
  };
  const auto setWord = [&](std::vector<uint8_t>& f, uint16_t address, uint16_t value) {
    f[offsetOf(address)] = static_cast<uint8_t>(value);
    f[offsetOf(address) + 1] = static_cast<uint8_t>(value >> 8);
  };
  const uint16_t textLength = wordAt(good, L::kTextLength);
  const uint16_t table = wordAt(good, L::kLineTableAddress);
  const int16_t entries = static_cast<int16_t>(wordAt(good, L::kEntryCount));
  ASSERT_EQ(good.size(), offsetOf(table) + 2u * static_cast<uint16_t>(entries));

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  };
  const Case refused[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"the header only", [](auto& f) { f.resize(L::kHeaderBytes); }},
      {"cut inside the header", [](auto& f) { f.resize(L::kHeaderBytes - 1); }},
      {"cut before the text", [&](auto& f) { f.resize(offsetOf(L::kTextBase) - 1); }},
      {"cut inside the LineTable", [](auto& f) { f.pop_back(); }},
      {"header of another size", [](auto& f) { f[L::header::kHeaderParagraphsField] = 2; }},
      {"textLength past the segment",
       [&](auto& f) {
         setWord(f, L::kTextLength, 0xF000);
         setWord(f, L::kLineTableAddress, static_cast<uint16_t>(L::kTextBase + 0xF000));
       }},
      {"textLength past the file, the table moved with it",
       [&](auto& f) {
         setWord(f, L::kTextLength, static_cast<uint16_t>(textLength + 0x400));
         setWord(f, L::kLineTableAddress, static_cast<uint16_t>(table + 0x400));
       }},
      {"lineTableAddress past the file",
       [&](auto& f) { setWord(f, L::kLineTableAddress, 0xFF00); }},
      {"lineTableAddress inside the text",
       [&](auto& f) { setWord(f, L::kLineTableAddress, static_cast<uint16_t>(table - 20)); }},
      {"entryCount past the file",
       [&](auto& f) { setWord(f, L::kEntryCount, static_cast<uint16_t>(entries + 1)); }},
      {"entryCount huge", [&](auto& f) { setWord(f, L::kEntryCount, 0x7FFF); }},
      {"entryCount negative", [&](auto& f) { setWord(f, L::kEntryCount, 0x8000); }},
      {"entryCount 0", [&](auto& f) { setWord(f, L::kEntryCount, 0); }},
      {"a line start past the text",
       [&](auto& f) { setWord(f, static_cast<uint16_t>(table + 2 * 5), 0xFFF0); }},
      {"a line start before the text",
       [&](auto& f) { setWord(f, static_cast<uint16_t>(table + 2 * 5), 0x0010); }},
      {"the last entry past the text",
       [&](auto& f) {
         setWord(f, static_cast<uint16_t>(table + 2 * (entries - 1)),
                 static_cast<uint16_t>(table + 2));
       }},
      {"the first entry off textBase",
       [&](auto& f) { setWord(f, table, static_cast<uint16_t>(L::kTextBase + 1)); }},
      {"the title without its end", [&](auto& f) { f[offsetOf(L::kTitleEnd)] = 'x'; }},
      {"searchField longer than its room",
       [&](auto& f) { f[offsetOf(L::kSearchField)] = L::kSearchFieldLength + 1; }},
      {"fileNameField longer than its room",
       [&](auto& f) { f[offsetOf(L::kFileNameField)] = 0xFF; }},
      {"lineNumberField longer than its room",
       [&](auto& f) { f[offsetOf(L::kLineNumberField)] = L::kLineNumberLength + 1; }},
      {"searchField without its NUL terminator",
       [&](auto& f) { f[offsetOf(L::kSearchField) + 1 + L::kSearchFieldLength] = 'e'; }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    c.change(file);
    const ImageReadResult read = DocumentImage::read(file);
    EXPECT_FALSE(read.image);
    EXPECT_FALSE(read.error.empty());
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }

  // Odd values the image stores but the reader need not refuse: the viewer
  // must still stay inside the file.
  const Case accepted[] = {
      {"as made", [](auto&) {}},
      {"bytes after the LineTable", [](auto& f) { f.insert(f.end(), 300, '~'); }},
      {"a stored columnOffset far right", [&](auto& f) { setWord(f, L::kColumnOffset, 0x7FF0); }},
      {"a stored columnOffset below 0", [&](auto& f) { setWord(f, L::kColumnOffset, 0xFFF0); }},
      {"a stored searchLength beyond the field",
       [&](auto& f) { setWord(f, L::kSearchLength, 0xFFFF); }},
      {"a stored drawRow off the screen", [&](auto& f) { setWord(f, L::kDrawRow, 0x7777); }},
      {"direct video with an offset off the page",
       [&](auto& f) {
         f[offsetOf(L::kDirectVideo)] = 1;
         setWord(f, L::kVideoOffset, 0xFFFE);
       }},
      {"requests stored as set",
       [&](auto& f) {
         f[offsetOf(L::kScrollRequest)] = 0xFF;
         f[offsetOf(L::kPendingLabel)] = '7';
         f[offsetOf(L::kTextHidden)] = 0xFF;
       }},
      {"a search field with bytes after its NUL",
       [&](auto& f) {
         for (int i = 1; i <= L::kSearchFieldLength; ++i)
           f[offsetOf(L::kSearchField) + static_cast<std::size_t>(i)] = i % 3 ? 'e' : 0;
       }},
      {"fields of no room",
       [&](auto& f) {
         f[offsetOf(L::kSearchField)] = 0;
         f[offsetOf(L::kLineNumberField)] = 0;
         f[offsetOf(L::kFileNameField)] = 0;
       }},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    c.change(file);
    {
      const ImageReadResult read = DocumentImage::read(file);
      ASSERT_TRUE(read.image) << read.error;
      EXPECT_EQ(read.image->strayReads(), 0u);
    }
    Scenario s(file);
    s.keys({key::ch('c'), key::pgDn, key::end, key::right, key::left, key::ch('f')})
        .keys(key::text("e"))
        .keys({key::enter, key::ch('c'), key::ch('n'), key::ch('9'), key::enter, key::ctrlS})
        .keyAt(400, key::esc)
        .keyAt(900, key::esc)
        .run();
    EXPECT_FALSE(s.watchdogExpired());
    EXPECT_EQ(s.image().strayReads(), 0u);
    EXPECT_TRUE(s.quit());
  }
}

}  // namespace
}  // namespace tildeshow::test
