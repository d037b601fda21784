// The C++ viewer's side of the DOSBox tests. The driver runs a document image
// in DOSBox with keys typed ahead and dumps the screen; this program runs the
// same image and keys on the emulated PC and says where the two differ.
//
//   dosbox_reference keys NAME...
//       the keys as hexadecimal words (scan code high, character low) for
//       KEYS.COM: Esc Enter Backspace Tab Space Left Right Up Down Home End
//       PgUp PgDn Ins Del F1..F10, or one printable character
//   dosbox_reference rows SCREEN
//       the screen's 25 rows as text, one a line, trailing blanks dropped
//   dosbox_reference viewer IMAGE
//       "real-mode viewer" when the image carries this build's assembled
//       viewer in its code regions, else "code of another build"
//   dosbox_reference compare IMAGE SCREEN [--written NAME=FILE]
//                    [--command TEXT | --no-comspec] [--frames FILE]
//                    [--mode N] [--page N] [--command-sets-mode N]
//                    [--one-a-wait] [--book] WORD...
//       the dump equals the C++ viewer's screen and cursor after the keys;
//       --written: the viewer wrote NAME and DOSBox wrote FILE, both the
//       document text as stored; --command: each program the viewer ran
//       had the tail "/C TEXT";
//       --no-comspec: the environment has no COMSPEC (the C++ viewer's host
//       then starts an interpreter of its own; DOS starts nothing);
//       --frames: FRAMES.COM's screens equal the C++ viewer's at every key
//       read; --mode: the video mode DOSBox ran in (3 unless given);
//       --page: the display page shown when the viewer started (0 unless
//       given); --command-sets-mode: each command run leaves that video
//       mode; --one-a-wait: each key comes only when the viewer waits for
//       one (KEYS /W), not typed ahead; --book: IMAGE is a book's
//       contents, whose parts beside it the C++ viewer shows in place, as
//       the front ends do (DOS runs them)
//
// A SCREEN is DUMP.COM's file: 80 x 25 cells of character and attribute,
// then the cursor's row and column and the video mode; in a 40-column mode
// the first 40 x 25 cells are the screen. Exit status 0: as expected; 1: a
// difference (each one listed); 2: wrong use.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_layout.h"
#include "image/viewer_code.h"
#include "support/scenario.h"

namespace tildeshow::test {
namespace {

constexpr std::size_t kCells = kScreenRows * kScreenColumns;
constexpr std::size_t kDumpBytes = kCells * 2 + 3;
constexpr int kMaxListedCells = 40;

struct UsageFault {
  std::string message;
};

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageFault{"cannot read " + path.string()};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Screen {
  std::vector<uint16_t> cells;  // character low, attribute high
  int cursorRow = 0;
  int cursorColumn = 0;
  int videoMode = 0;
};

// Laid out as the emulated PC's cells are: 80 to a row, and in a 40-column
// mode the columns from 40 on empty.
Screen screenAt(const std::vector<uint8_t>& bytes, std::size_t at) {
  Screen screen;
  screen.videoMode = bytes[at + kCells * 2 + 2];
  const bool narrow = screen.videoMode == kModeText40Grey || screen.videoMode == kModeText40Colour;
  const int columns = narrow ? kScreenColumns / 2 : kScreenColumns;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const std::size_t i = at + 2 * static_cast<std::size_t>(r * columns + c);
      screen.cells.push_back(c < columns ? static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))
                                         : 0);
    }
  }
  screen.cursorRow = bytes[at + kCells * 2];
  screen.cursorColumn = bytes[at + kCells * 2 + 1];
  return screen;
}

// A file of records, one screen each.
std::vector<Screen> readScreens(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  if (bytes.size() % kDumpBytes != 0)
    throw UsageFault{path.string() + " holds " + std::to_string(bytes.size()) +
                     " bytes, not screen records of " + std::to_string(kDumpBytes)};
  std::vector<Screen> screens;
  for (std::size_t at = 0; at < bytes.size(); at += kDumpBytes)
    screens.push_back(screenAt(bytes, at));
  return screens;
}

Screen readDump(const std::filesystem::path& path) {
  std::vector<Screen> screens = readScreens(path);
  if (screens.size() != 1) throw UsageFault{path.string() + " is not one screen"};
  return std::move(screens[0]);
}

template <typename Cells>
Screen screenOf(const Cells& cells, CursorPosition cursor, int videoMode) {
  Screen screen;
  screen.cells.assign(cells.begin(), cells.end());
  screen.cursorRow = cursor.row;
  screen.cursorColumn = cursor.column;
  screen.videoMode = videoMode;
  return screen;
}

std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int c = 0; c < kScreenColumns; ++c)
    text += glyph(
        static_cast<uint8_t>(screen.cells[static_cast<std::size_t>(row * kScreenColumns + c)]));
  return text;
}

bool sameBytes(const DocumentImage& image, layout::Region region, std::span<const uint8_t> code) {
  const auto bytes = image.bytes(region.address, region.size);
  return std::equal(bytes.begin(), bytes.end(), code.begin(), code.end());
}

std::string codeCarried(const DocumentImage& image) {
  const bool viewer = sameBytes(image, layout::kEntryCode, viewer_code::entryCode()) &&
                      sameBytes(image, layout::kViewerCode, viewer_code::viewerCode()) &&
                      sameBytes(image, layout::kCommandCode, viewer_code::commandCode());
  return viewer ? "real-mode viewer" : "code of another build";
}

DocumentImage readImage(const std::string& path) {
  ImageReadResult read = DocumentImage::read(readBytes(path));
  if (!read.image) throw UsageFault{path + ": " + read.error};
  return std::move(*read.image);
}

int printKeys(const std::vector<std::string>& names) {
  std::string words;
  for (const std::string& name : names) {
    const std::optional<KeyEvent> event = key::named(name);
    if (!event) throw UsageFault{"no key is named " + name};
    char word[8];
    std::snprintf(word, sizeof word, "%02X%02X", event->scanCode, event->charCode);
    words += (words.empty() ? "" : " ") + std::string(word);
  }
  std::printf("%s\n", words.c_str());
  return 0;
}

KeyEvent keyOfWord(const std::string& word) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(word, &used, 16);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || word.size() > 4)
    throw UsageFault{word + " is not a key word of four hexadecimal digits"};
  return KeyEvent{static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

std::string cellText(uint16_t cell) {
  char attr[8];
  std::snprintf(attr, sizeof attr, "%02X", cell >> 8);
  char code[8];
  std::snprintf(code, sizeof code, "%02X", cell & 0xFF);
  return "'" + glyph(static_cast<uint8_t>(cell)) + "' (" + code + ") attr " + attr;
}

// Lists the cells and the cursor where got differs from expected.
bool sameScreen(const std::string& what, const Screen& expected, const Screen& got) {
  std::vector<int> rowsDiffering;
  int cellsDiffering = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    bool rowDiffers = false;
    for (int c = 0; c < kScreenColumns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * kScreenColumns + c);
      if (expected.cells[i] == got.cells[i]) continue;
      if (cellsDiffering++ < kMaxListedCells)
        std::printf("%s, row %d col %d: expected %s, got %s\n", what.c_str(), r, c,
                    cellText(expected.cells[i]).c_str(), cellText(got.cells[i]).c_str());
      rowDiffers = true;
    }
    if (rowDiffers) rowsDiffering.push_back(r);
  }
  if (cellsDiffering > 0) {
    std::printf("%s: %d cells differ, on %zu rows:\n", what.c_str(), cellsDiffering,
                rowsDiffering.size());
    for (const int r : rowsDiffering) {
      std::printf("  row %2d expected |%s|\n", r, rowText(expected, r).c_str());
      std::printf("  row %2d got      |%s|\n", r, rowText(got, r).c_str());
    }
  }
  const bool sameCursor =
      expected.cursorRow == got.cursorRow && expected.cursorColumn == got.cursorColumn;
  if (!sameCursor)
    std::printf("%s, cursor: expected row %d col %d, got row %d col %d\n", what.c_str(),
                expected.cursorRow, expected.cursorColumn, got.cursorRow, got.cursorColumn);
  return cellsDiffering == 0 && sameCursor;
}

struct CompareOptions {
  std::string image;
  std::string dump;
  std::vector<KeyEvent> keys;
  std::optional<std::pair<std::string, std::string>> written;  // viewer's name, DOSBox's file
  std::optional<std::string> command;
  bool noComspec = false;
  std::optional<std::string> frames;  // FRAMES.COM's file: the screen at every key read
  uint8_t videoMode = 3;
  uint8_t page = 0;
  std::optional<uint8_t> commandMode;
  bool oneAWait = false;
  bool book = false;
};

int compare(const CompareOptions& options) {
  const std::vector<uint8_t> imageBytes = readBytes(options.image);
  const DocumentImage image = readImage(options.image);
  std::printf("image: %s, carrying the %s\n", options.image.c_str(), codeCarried(image).c_str());
  const Screen got = readDump(options.dump);

  Scenario scenario(imageBytes);
  scenario.mode(options.videoMode).page(options.page);
  if (const std::optional<uint8_t> mode = options.commandMode)
    scenario.programEffect([mode](PcMachine& m) { m.setVideoMode(*mode); });
  if (options.noComspec) scenario.environment({"PATH=Z:\\"});
  if (options.book) scenario.book(bookBeside(options.image));
  if (options.oneAWait) {
    // A tick apart: each arrives as the wait that takes it advances the clock.
    uint32_t tick = 0;
    for (const KeyEvent& key : options.keys) scenario.keyAt(++tick, key);
  } else {
    scenario.keys(options.keys);
  }
  scenario.run();
  int faults = 0;
  if (scenario.watchdogExpired() || !scenario.quit()) {
    std::printf("the C++ viewer did not quit after the keys\n");
    ++faults;
  }

  const PcMachine& machine = scenario.machine();
  if (got.videoMode != machine.videoMode()) {
    std::printf("DOSBox ended in video mode %d, the C++ viewer in mode %d\n", got.videoMode,
                machine.videoMode());
    return 1;
  }
  std::vector<uint16_t> endCells;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) endCells.push_back(machine.cell(r, c));
  const Screen expected = screenOf(endCells, machine.cursor(), machine.videoMode());
  if (!sameScreen("the end screen", expected, got)) ++faults;

  std::size_t framesCompared = 0;
  if (options.frames) {
    const std::vector<Screen> frames = readScreens(*options.frames);
    const std::vector<Frame>& reference = scenario.frames();
    if (frames.size() != reference.size()) {
      std::printf("DOSBox's viewer asked for a key %zu times, the C++ viewer %zu times\n",
                  frames.size(), reference.size());
      ++faults;
    }
    for (std::size_t i = 0; i < frames.size() && i < reference.size(); ++i) {
      const Screen frame =
          screenOf(reference[i].cells, reference[i].cursor, reference[i].videoMode);
      if (frames[i].videoMode != frame.videoMode) {
        std::printf("at key read %zu DOSBox was in video mode %d, the C++ viewer in mode %d\n",
                    i + 1, frames[i].videoMode, frame.videoMode);
        ++faults;
        break;
      }
      const std::string what = "the screen at key read " + std::to_string(i + 1) + " (" +
                               std::to_string(i) + " keys taken)";
      ++framesCompared;
      if (!sameScreen(what, frame, frames[i])) {
        ++faults;
        break;  // later screens follow from this one
      }
    }
  }
  const std::span<const uint8_t> text = image.text();
  const std::vector<uint8_t> documentText(text.begin(), text.end());
  if (options.written) {
    const auto& [name, dosboxFile] = *options.written;
    const std::filesystem::path viewerFile = scenario.folder() / name;
    if (!std::filesystem::exists(viewerFile)) {
      std::printf("the C++ viewer wrote no file %s\n", name.c_str());
      ++faults;
    } else if (readBytes(viewerFile) != documentText) {
      std::printf("the C++ viewer's %s is not the document text\n", name.c_str());
      ++faults;
    }
    if (!std::filesystem::exists(dosboxFile)) {
      std::printf("DOSBox made no file %s\n", dosboxFile.c_str());
      ++faults;
    } else if (const std::vector<uint8_t> bytes = readBytes(dosboxFile); bytes != documentText) {
      std::printf("the file written in DOSBox holds %zu bytes, not the %zu of the document text\n",
                  bytes.size(), documentText.size());
      ++faults;
    }
  }
  if (options.command) {
    const std::string tail = "/C " + *options.command;
    const auto& runs = scenario.programsRun();
    const bool thatTail = std::all_of(runs.begin(), runs.end(),
                                      [&](const ProgramRun& run) { return run.tail == tail; });
    if (runs.empty() || !thatTail) {
      std::printf("the C++ viewer ran %zu programs; expected each with the tail \"%s\"\n",
                  runs.size(), tail.c_str());
      for (const ProgramRun& run : runs)
        std::printf("  %s \"%s\"\n", run.path.c_str(), run.tail.c_str());
      ++faults;
    }
  }
  if (faults == 0)
    std::printf(
        "the DOSBox screen and cursor equal the C++ viewer's at %zu key reads and after the "
        "%zu keys\n",
        framesCompared, options.keys.size());
  return faults == 0 ? 0 : 1;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageFault{"no command"};
  const std::string& command = args[0];
  if (command == "keys") return printKeys({args.begin() + 1, args.end()});
  if (command == "rows" && args.size() == 2) {
    const Screen screen = readDump(args[1]);
    for (int r = 0; r < kScreenRows; ++r) {
      std::string text = rowText(screen, r);
      while (text.ends_with(' ')) text.pop_back();
      std::printf("%s\n", text.c_str());
    }
    return 0;
  }
  if (command == "viewer" && args.size() == 2) {
    std::printf("%s\n", codeCarried(readImage(args[1])).c_str());
    return 0;
  }
  if (command == "compare" && args.size() >= 3) {
    CompareOptions options;
    options.image = args[1];
    options.dump = args[2];
    for (std::size_t i = 3; i < args.size(); ++i) {
      if (args[i] == "--written" && i + 1 < args.size()) {
        const std::string& value = args[++i];
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos) throw UsageFault{"--written takes NAME=FILE"};
        options.written = {value.substr(0, equals), value.substr(equals + 1)};
      } else if (args[i] == "--command" && i + 1 < args.size()) {
        options.command = args[++i];
      } else if (args[i] == "--one-a-wait") {
        options.oneAWait = true;
      } else if (args[i] == "--book") {
        options.book = true;
      } else if (args[i] == "--no-comspec") {
        options.noComspec = true;
      } else if (args[i] == "--frames" && i + 1 < args.size()) {
        options.frames = args[++i];
      } else if (args[i] == "--mode" && i + 1 < args.size()) {
        const std::string& mode = args[++i];
        if (mode != "2" && mode != "3" && mode != "7") throw UsageFault{"--mode takes 2, 3 or 7"};
        options.videoMode = static_cast<uint8_t>(std::stoi(mode));
      } else if (args[i] == "--page" && i + 1 < args.size()) {
        const std::string& page = args[++i];
        if (page.size() != 1 || page[0] < '0' || page[0] > '7')
          throw UsageFault{"--page takes 0 to 7"};
        options.page = static_cast<uint8_t>(page[0] - '0');
      } else if (args[i] == "--command-sets-mode" && i + 1 < args.size()) {
        const std::string& mode = args[++i];
        if (mode.empty() || mode.size() > 2 || mode.find_first_not_of("0123456789") != mode.npos)
          throw UsageFault{"--command-sets-mode takes a mode number"};
        options.commandMode = static_cast<uint8_t>(std::stoi(mode));
      } else {
        options.keys.push_back(keyOfWord(args[i]));
      }
    }
    return compare(options);
  }
  throw UsageFault{"unknown command or wrong arguments: " + command};
}

}  // namespace
}  // namespace tildeshow::test

int main(int argc, char** argv) {
  try {
    return tildeshow::test::run({argv + 1, argv + argc});
  } catch (const tildeshow::test::UsageFault& fault) {
    std::fprintf(stderr, "dosbox_reference: %s\n", fault.message.c_str());
    return 2;
  }
}
