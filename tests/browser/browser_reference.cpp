// The C++ viewer's side of the browser tests: runs a document image on the
// emulated PC with the browser host's answers (commands refused on the
// screen, files taken as the page takes them) and a script of keys and clock
// settings, and prints the screen each time the viewer waits, as JSON.
//
//   browser_reference [--mono] [--book] IMAGE EVENT...
//     --book: IMAGE is a book's contents, whose parts beside it are shown
//            in place, as the page shows the parts it carries
//     EVENT: four hexadecimal digits, a key as BIOS function 00h gives it
//            (scan code high, character low); or tick=N, the clock set to N
//
// The screen is printed once when the viewer first waits and once after
// each event (when it waits again, or has quit): {"frames": [{"cells":
// "<8000 hexadecimal digits: character, attribute, ...>", "cursor": [row,
// column]}, ...], "quit": true|false, "written": [{"name": N, "bytes": B}]}.
// The page's test takes the same steps and compares every frame.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/book.h"
#include "image/document_image.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"
#include "web/web_output.h"

namespace tildeshow::web {
namespace {

struct Event {
  bool isTick = false;
  KeyEvent key;
  uint32_t tick = 0;
};

struct Snapshot {
  std::string cells;
  CursorPosition cursor;
};

struct ScriptEnded {};

class ReferenceHost final : public Host, public HostFiles {
 public:
  explicit ReferenceHost(std::vector<Event> events) : events_(events.begin(), events.end()) {}
  void attach(PcMachine& machine) { machine_ = &machine; }

  std::optional<KeyEvent> pollKey() override {
    if (keys_.empty()) return std::nullopt;
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::optional<KeyEvent> waitKey() override {
    while (keys_.empty()) waitPoint();
    return pollKey();
  }
  uint32_t ticksSinceMidnight() override { return ticks_; }
  // As in the page, keys already waiting do not end the sleep: only the
  // script's next step does.
  void idle() override { waitPoint(); }
  HostFiles& files() override { return *this; }
  void runProgram(std::string_view, std::span<const uint8_t> tailText) override {
    if (parts_ != nullptr && parts_->show(tailText)) return;
    showRefusedCommand(*machine_, tailText);
  }
  void showPartsWith(PartsInPlace& parts) { parts_ = &parts; }
  std::vector<std::string> environment() override { return {"COMSPEC=C:\\COMMAND.COM"}; }

  std::optional<int> create(std::string_view name) override {
    const OutputKind kind = outputKindOf(name);
    if (kind == OutputKind::refused) return std::nullopt;
    written_.push_back(
        {kind == OutputKind::download ? downloadNameOf(name) : std::string(name), kind, 0});
    return static_cast<int>(written_.size() - 1);
  }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int handle, std::span<const uint8_t> data) override {
    written_[static_cast<std::size_t>(handle)].bytes += data.size();
    return data.size();
  }
  void close(int) override {}

  void snapshot() {
    Snapshot s;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c) {
        const uint16_t cell = machine_->cell(r, c);
        for (const uint8_t byte : {static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8)}) {
          s.cells += kHex[byte >> 4];
          s.cells += kHex[byte & 15];
        }
      }
    s.cursor = machine_->cursor();
    snapshots_.push_back(std::move(s));
  }

  struct Written {
    std::string name;
    OutputKind kind;
    std::size_t bytes;
  };
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  const std::vector<Written>& written() const { return written_; }

 private:
  // The viewer waits: the screen as it is now, then the script's next step.
  void waitPoint() {
    snapshot();
    if (events_.empty()) throw ScriptEnded{};
    const Event e = events_.front();
    events_.pop_front();
    if (e.isTick) {
      ticks_ = e.tick;
    } else {
      keys_.push_back(e.key);
    }
  }

  PcMachine* machine_ = nullptr;
  PartsInPlace* parts_ = nullptr;
  std::deque<Event> events_;
  std::deque<KeyEvent> keys_;
  uint32_t ticks_ = 0;
  std::vector<Snapshot> snapshots_;
  std::vector<Written> written_;
};

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int run(int argc, char** argv) {
  int at = 1;
  bool mono = false;
  if (at < argc && std::string(argv[at]) == "--mono") {
    mono = true;
    ++at;
  }
  bool book = false;
  if (at < argc && std::string(argv[at]) == "--book") {
    book = true;
    ++at;
  }
  if (at >= argc)
    throw std::runtime_error("usage: browser_reference [--mono] [--book] IMAGE EVENT...");
  const std::filesystem::path folder = std::filesystem::path(argv[at]).parent_path();
  std::ifstream in(argv[at], std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + argv[at]);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageReadResult read = DocumentImage::read(std::move(bytes));
  if (!read.image) throw std::runtime_error(std::string(argv[at]) + ": " + read.error);
  std::vector<Event> events;
  for (++at; at < argc; ++at) {
    const std::string arg = argv[at];
    Event e;
    std::size_t used = 0;
    if (arg.starts_with("tick=")) {
      e.isTick = true;
      e.tick = static_cast<uint32_t>(std::stoul(arg.substr(5), &used));
      used += 5;
    } else {
      const unsigned long word = std::stoul(arg, &used, 16);
      e.key = KeyEvent{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    }
    if (used != arg.size()) throw std::runtime_error("not an event: " + arg);
    events.push_back(e);
  }

  ReferenceHost host(events);
  PcMachine::Settings settings;
  settings.videoMode = mono ? 7 : 3;
  settings.watchdogLimit = 5'000'000;
  PcMachine machine(host, settings);
  host.attach(machine);
  ViewerState state = ViewerState::fromImage(*read.image);
  Viewer v{*read.image, state, machine};
  PartsInPlace parts(
      BookParts(*read.image,
                [&](std::string_view name) -> std::optional<std::vector<uint8_t>> {
                  std::ifstream file(folder / std::string(name), std::ios::binary);
                  if (!book || !file) return std::nullopt;
                  return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), {}};
                }),
      [&machine](const DocumentImage& part) { runDocument(part, machine); });
  host.showPartsWith(parts);
  bool quit = false;
  try {
    run(v);
    quit = true;
    host.snapshot();
  } catch (const ScriptEnded&) {
  }

  std::string json = "{\"frames\": [";
  for (std::size_t i = 0; i < host.snapshots().size(); ++i) {
    const Snapshot& s = host.snapshots()[i];
    json += (i ? ",\n" : "\n") + std::string("{\"cells\": \"") + s.cells + "\", \"cursor\": [" +
            std::to_string(s.cursor.row) + ", " + std::to_string(s.cursor.column) + "]}";
  }
  json += "],\n\"quit\": " + std::string(quit ? "true" : "false") + ",\n\"written\": [";
  for (std::size_t i = 0; i < host.written().size(); ++i) {
    const auto& w = host.written()[i];
    json += (i ? ", " : "") + std::string("{\"name\": ") + jsonString(w.name) +
            ", \"bytes\": " + std::to_string(w.bytes) + "}";
  }
  json += "]}\n";
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace tildeshow::web

int main(int argc, char** argv) {
  try {
    return tildeshow::web::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "browser_reference: %s\n", e.what());
    return 2;
  }
}
