// The browser host: the emulated PC's keys, clock, files and screen served
// by the page around it. Every wait the viewer makes (a key, the next tick)
// yields to the browser through ASYNCIFY and resumes when the page has
// something for it, so an idle page runs no code at all.

#include <emscripten/emscripten.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "image/book.h"
#include "image/document_image.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/pc_machine.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"
#include "web/web_output.h"
#include "web/web_text.h"

namespace tildeshow::web {
extern const std::array<uint8_t, 4096> kVgaFont;
}

// The page's side, Module.page in page.js.
EM_JS(int, jsTakeKey, (), { return Module.page.takeKey(); });
EM_JS(int, jsTicks, (), { return Module.page.ticks(); });
EM_ASYNC_JS(void, jsWaitForKey, (), { await Module.page.keyArrival(); });
// The wait ends at a new key or at the tick (-1: the next one; -2: none,
// a new key only).
EM_ASYNC_JS(void, jsWaitForTickOrKey, (int tick), { await Module.page.tickOrKeyArrival(tick); });
EM_JS(void, jsPresent, (const uint16_t* cells, int row, int column, int topLine, int columnOffset),
      {
        Module.page.present(new Uint16Array(HEAPU16.buffer, cells, 2000), row, column,
                            {topLine, columnOffset});
      });
EM_JS(void, jsTitle, (const char* title), { Module.page.title(UTF8ToString(title)); });
EM_JS(void, jsDeliver, (int kind, const char* name, const uint8_t* data, int bytes), {
  Module.page.deliver(kind, UTF8ToString(name), new Uint8Array(HEAPU8.buffer, data, bytes));
});

namespace tildeshow::web {
namespace {

class WebHost final : public Host, public HostFiles {
 public:
  void attach(PcMachine& machine, const ViewerState& state) {
    machine_ = &machine;
    state_ = &state;
  }
  // A command that names a part of the page's book shows it in place.
  void showPartsWith(PartsInPlace& parts) { parts_ = &parts; }
  // The viewer whose title and place the page shows: a part's while it is shown.
  const ViewerState* show(const ViewerState& state) { return std::exchange(state_, &state); }

  std::optional<KeyEvent> pollKey() override {
    const int key = jsTakeKey();
    if (key < 0) return std::nullopt;
    return KeyEvent{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)};
  }

  std::optional<KeyEvent> waitKey() override {
    for (;;) {
      if (auto key = pollKey()) return key;
      jsWaitForKey();
    }
  }

  uint32_t ticksSinceMidnight() override { return static_cast<uint32_t>(jsTicks()); }
  void idle() override { jsWaitForTickOrKey(-1); }
  void idleUntilTick(uint32_t tick) override { jsWaitForTickOrKey(static_cast<int>(tick)); }
  void idleUntilKey() override { jsWaitForTickOrKey(-2); }
  void beforeWait(const PcMachine&) override { present(*machine_); }
  HostFiles& files() override { return *this; }

  // The page's rule for a document's command: it never runs; the host
  // shows it and says so, on the screen the viewer cleared for it. A part
  // of the page's own book is shown in place, as DOS would run it.
  void runProgram(std::string_view, std::span<const uint8_t> tailText) override {
    if (parts_ != nullptr && parts_->show(tailText)) return;
    if (machine_ != nullptr) showRefusedCommand(*machine_, tailText);
  }

  std::vector<std::string> environment() override { return {"COMSPEC=C:\\COMMAND.COM"}; }

  // Files: nothing is read in a page, and what is written goes to the
  // browser when it is closed.
  std::optional<int> create(std::string_view name) override {
    const OutputKind kind = outputKindOf(name);
    if (kind == OutputKind::refused) return std::nullopt;
    const int handle = nextHandle_++;
    outputs_[handle] = Output{kind, downloadNameOf(name), {}};
    return handle;
  }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int handle, std::span<const uint8_t> data) override {
    const auto found = outputs_.find(handle);
    if (found == outputs_.end()) return 0;
    found->second.bytes.insert(found->second.bytes.end(), data.begin(), data.end());
    return data.size();
  }
  void close(int handle) override {
    const auto found = outputs_.find(handle);
    if (found == outputs_.end()) return;
    const Output& out = found->second;
    if (out.kind != OutputKind::discard)
      jsDeliver(static_cast<int>(out.kind), out.name.c_str(), out.bytes.data(),
                static_cast<int>(out.bytes.size()));
    outputs_.erase(found);
  }

  // The screen, with where the view stands (for the page's address) and,
  // when the markup has changed it, the title bar (for the tab's title).
  void present(PcMachine& machine) {
    if (state_->titleBuffer != presentedTitle_) {
      presentedTitle_ = state_->titleBuffer;
      jsTitle(titleText(presentedTitle_).c_str());
    }
    if (machine.changeCount() == presentedChange_ && presentedOnce_) return;
    presentedChange_ = machine.changeCount();
    presentedOnce_ = true;
    const uint32_t changed = machine.takeChangedRows();
    for (int r = 0; r < kScreenRows; ++r)
      if ((changed >> r & 1) != 0)
        machine.readRow(
            r, std::span<uint16_t, kScreenColumns>(&cells_[r * kScreenColumns], kScreenColumns));
    jsPresent(cells_.data(), machine.cursor().row, machine.cursor().column, state_->topLine,
              state_->columnOffset);
  }

 private:
  struct Output {
    OutputKind kind;
    std::string name;
    std::vector<uint8_t> bytes;
  };
  PcMachine* machine_ = nullptr;
  const ViewerState* state_ = nullptr;
  PartsInPlace* parts_ = nullptr;
  std::array<uint8_t, kScreenColumns> presentedTitle_{};
  std::map<int, Output> outputs_;
  int nextHandle_ = 1;
  std::array<uint16_t, kScreenRows * kScreenColumns> cells_{};
  uint64_t presentedChange_ = 0;
  bool presentedOnce_ = false;
};

}  // namespace
}  // namespace tildeshow::web

extern "C" {

// Runs the viewer on the image until it quits; the page shows every frame
// as it goes. Returns the viewer's exit code, or 2 for an image it refuses.
// The page of a book carries the list of its images, the contents first.
EMSCRIPTEN_KEEPALIVE int tildeshow_run(const uint8_t* image, int bytes, int monochrome) {
  using namespace tildeshow;
  const std::span<const uint8_t> carried(image, static_cast<std::size_t>(bytes));
  std::vector<NamedImage> book = imagesOfList(carried).value_or(std::vector<NamedImage>{});
  ImageReadResult read = DocumentImage::read(
      book.empty() ? std::vector<uint8_t>(carried.begin(), carried.end()) : book.front().bytes);
  if (!read.image) return 2;
  web::WebHost host;
  PcMachine::Settings settings;
  settings.videoMode = monochrome ? kModeText80Mono : kModeText80Colour;
  PcMachine machine(host, settings);
  ViewerState state = ViewerState::fromImage(*read.image);
  host.attach(machine, state);
  Viewer v{*read.image, state, machine};
  PartsInPlace parts(
      BookParts(*read.image,
                [&book](std::string_view name) -> std::optional<std::vector<uint8_t>> {
                  for (std::size_t k = 1; k < book.size(); ++k)
                    if (book[k].name == name) return book[k].bytes;
                  return std::nullopt;
                }),
      [&](const DocumentImage& part) {
        ViewerState partState = ViewerState::fromImage(part);
        const ViewerState* contents = host.show(partState);
        Viewer shown{part, partState, machine};
        run(shown);
        host.show(*contents);
      });
  host.showPartsWith(parts);
  const int status = run(v);
  host.present(machine);
  return status;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* tildeshow_font() {
  return tildeshow::web::kVgaFont.data();
}

EMSCRIPTEN_KEEPALIVE const char32_t* tildeshow_glyphs() {
  return tildeshow::kCp437Glyphs.data();
}

}  // extern "C"
