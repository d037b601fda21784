// In-process benchmarks: the viewer's drawing, scrolling and searching on an
// emulated PC, the image reader and the make converter, on the largest
// document the format holds. The key discipline benchmark counts the cells
// each key writes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "authoring/source_text.h"
#include "bench_text.h"
#include "image/document_image.h"
#include "image/image_writer.h"
#include "platform/pc_machine.h"
#include "platform/scan_codes.h"
#include "term/presenter.h"
#include "term/presenter_options.h"
#include "viewer/loop/view_loop.h"
#include "viewer/prompts/search.h"
#include "viewer/screen/screen.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

using namespace tildeshow;
using namespace tildeshow::bench;

namespace {

using layout::kWindowRows;
// Where the viewer leaves the cursor after a page: the status line's last cell.
constexpr CursorPosition kStatusLineEnd{layout::kStatusRow, kScreenColumns - 1};

// Refuses every file operation: create and open give no handle and write reports 0 bytes. A viewer
// driven through this host therefore leaves the disk alone, and no file work enters the timings.
class NoFiles final : public HostFiles {
 public:
  std::optional<int> create(std::string_view) override { return std::nullopt; }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int, std::span<const uint8_t>) override { return 0; }
  void close(int) override {}
};

// Keys from a list, a clock that stands still.
class ListHost final : public Host {
 public:
  // Filled from outside before a run and taken from the front, so keys are read in the order they
  // were pushed.
  std::deque<KeyEvent> keys;
  std::optional<KeyEvent> pollKey() override {
    if (keys.empty()) return std::nullopt;
    const KeyEvent k = keys.front();
    keys.pop_front();
    return k;
  }
  // Does not block: an empty list gives nullopt at once, so a run over a finite script can come to
  // an end instead of hanging.
  std::optional<KeyEvent> waitKey() override { return pollKey(); }
  // The same tick on each call, so code that waits for this value to move on would wait forever
  // here.
  uint32_t ticksSinceMidnight() override { return 1000; }
  void idle() override {}
  HostFiles& files() override { return files_; }
  void runProgram(std::string_view, std::span<const uint8_t>) override {}
  std::vector<std::string> environment() override { return {"COMSPEC=/bin/sh"}; }

 private:
  NoFiles files_;
};

std::vector<uint8_t> utf8Bytes(const std::vector<std::string>& lines) {
  const std::string s = joined(lines);
  return {s.begin(), s.end()};
}

// Takes the lines through the same two steps as BM_MakeFromUtf8, convertSource and then
// buildImage. A failure in either one throws, since there is nothing to measure without an image.
std::vector<uint8_t> imageBytesOf(const std::vector<std::string>& lines) {
  const SourceText text = convertSource(utf8Bytes(lines), SourceOptions{});
  if (!text.error.empty()) throw std::runtime_error(text.error);
  ImageSource source;
  source.text = text.text;
  const char* title = "Benchmark";
  // strlen leaves the terminating zero out of the title.
  source.title.assign(title, title + std::strlen(title));
  ImageBuild build = buildImage(source);
  if (build.bytes.empty()) throw std::runtime_error(build.error);
  return build.bytes;
}

// Reads back the image just built, so the drawing benchmarks work on what the reader produces and
// not on the writer's own structures. The image is moved out of the local result, which ends here.
DocumentImage imageOf(const std::vector<std::string>& lines) {
  ImageReadResult r = DocumentImage::read(imageBytesOf(lines));
  if (!r.image) throw std::runtime_error(r.error);
  return std::move(*r.image);
}

// Built on the first call and kept for the whole program. The library may call a benchmark
// function several times while it looks for an iteration count, and none of those calls builds the
// text again.
const std::vector<std::string>& largestLines() {
  static const std::vector<std::string> lines = plainLines(59500);
  return lines;
}

// Also built once. Bench keeps only a reference to the document it is given, so the image has to
// live as long as this static does.
const DocumentImage& largestImage() {
  static const DocumentImage image = imageOf(largestLines());
  return image;
}

// A viewer on an emulated PC, ready to draw.
struct Bench {
  // Members are initialised in the order they are declared, not the order written here: host
  // before the machine that takes it, and doc, state and machine before the viewer that is built
  // from all three. Moving a declaration can hand out an object that is not constructed yet. The
  // image must outlive the Bench.
  explicit Bench(const DocumentImage& image)
      : doc(image), machine(host), state(ViewerState::fromImage(doc)), v{doc, state, machine} {}
  const DocumentImage& doc;
  ListHost host;
  PcMachine machine;
  ViewerState state;
  Viewer v;
};

void drawPages(benchmark::State& s, const DocumentImage& image) {
  Bench b(image);
  for (auto _ : s) {
    // Set before each draw, so every iteration draws the first page whatever the previous one left
    // in the state.
    b.state.topLine = 0;
    benchmark::DoNotOptimize(drawPage(b.v));
  }
}

void BM_DrawPage_LongLines(benchmark::State& s) {
  // Static for the same reason as largestImage: repeated calls of this function reuse the image,
  // and its making stays out of the loop.
  static const DocumentImage image = imageOf(longLines(40, 200));
  drawPages(s, image);
}
BENCHMARK(BM_DrawPage_LongLines);

void BM_DrawPage_MarkupLines(benchmark::State& s) {
  static const DocumentImage image = imageOf(markupLines(40));
  drawPages(s, image);
}
BENCHMARK(BM_DrawPage_MarkupLines);

void BM_LineDown(benchmark::State& s) {
  Bench b(largestImage());
  drawPage(b.v);
  // The bound at which topLine goes back to 0, so the loop can run for any number of iterations
  // without resting at the end of the document. Only topLine is reset and no page is drawn, which
  // leaves a single lineDown as the drawing in each iteration.
  const int16_t last = static_cast<int16_t>(b.doc.entryCount() - 1 - kWindowRows);
  for (auto _ : s) {
    if (b.state.topLine >= last) b.state.topLine = 0;
    benchmark::DoNotOptimize(lineDown(b.v));
  }
}
BENCHMARK(BM_LineDown);

// Text that is nowhere: the scan goes from the middle to the end, wraps
// around and comes back to where it began.
void BM_SearchWrapsWholeDocument(benchmark::State& s) {
  const DocumentImage& doc = largestImage();
  const uint8_t text[] = {'Z', 'Q', 'X', 'J'};
  const int middle = lastLine(doc) / 2;
  for (auto _ : s) {
    const auto hit = scanDocument(doc, middle, 0, [&](uint16_t position) {
      return matchLine(doc, position, std::span<const uint8_t>(text));
    });
    benchmark::DoNotOptimize(hit);
    // A hit would end the scan early and make the figure look too good, so it is reported as an
    // error. Should the generated text ever contain these four letters, another text is needed
    // here.
    if (hit) s.SkipWithError("found text that is not there");
  }
  // Each iteration passes over the whole text once, so the rate is the text's length times the
  // iterations. The cast comes first so that the product is formed in 64 bits.
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * doc.textLength());
}
BENCHMARK(BM_SearchWrapsWholeDocument);

void BM_LabelJumpFindsNothing(benchmark::State& s) {
  const DocumentImage& doc = largestImage();
  for (auto _ : s) {
    const auto hit = scanDocument(
        doc, 0, 0, [&](uint16_t position) { return findLabelInLine(doc, position, '7'); });
    benchmark::DoNotOptimize(hit);
    if (hit) s.SkipWithError("found a label that is not there");
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * doc.textLength());
}
BENCHMARK(BM_LabelJumpFindsNothing);

void BM_ReadLargestImage(benchmark::State& s) {
  // The bytes are made before the loop, so only the reading is timed.
  const std::vector<uint8_t> bytes = imageBytesOf(largestLines());
  for (auto _ : s) {
    ImageReadResult r = DocumentImage::read(bytes);
    if (!r.image) s.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r);
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadLargestImage);

// Times conversion and image building together, from bytes already in memory. The rate and the
// input_bytes counter both refer to the UTF-8 source, not to the image that comes out.
void BM_MakeFromUtf8(benchmark::State& s) {
  const std::vector<uint8_t> source = utf8Bytes(largestLines());
  for (auto _ : s) {
    const SourceText text = convertSource(source, SourceOptions{});
    ImageSource image;
    image.text = text.text;
    image.title = {'B'};
    const ImageBuild build = buildImage(image);
    if (build.bytes.empty()) s.SkipWithError(build.error.c_str());
    benchmark::DoNotOptimize(build);
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * source.size()));
  s.counters["input_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_MakeFromUtf8);

// --- the presenter ------------------------------------------------------------

ScreenCells cellsOf(const PcMachine& m) {
  // Row by row, left to right: with 80 columns, row 2, column 5 lands at 2 * 80 + 5 = 165. The
  // presenter's frames are made from this array.
  ScreenCells cells{};
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) cells[r * kScreenColumns + c] = m.cell(r, c);
  return cells;
}

void BM_PresenterStartUp(benchmark::State& s) {
  for (auto _ : s) {
    // The options are made inside the loop as well, so their cost and that of destroying the
    // presenter are part of the figure.
    Presenter p(xtermPresenterOptions());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_PresenterStartUp);

// A whole page from a cleared terminal.
void BM_PresenterFullFrame(benchmark::State& s) {
  Bench b(largestImage());
  drawPage(b.v);
  const ScreenCells cells = cellsOf(b.machine);
  Presenter p(xtermPresenterOptions());
  std::size_t bytes = 0;
  for (auto _ : s) {
    // The cells are the same in every iteration. Without this call the presenter could compare
    // them with its last frame and find nothing to send, so only the first frame would be a full
    // one.
    p.invalidate();
    bytes = p.frame(cells, kStatusLineEnd).size();
    benchmark::DoNotOptimize(bytes);
  }
  s.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresenterFullFrame);

// One line down: the machine's scroll, its new line, the frame.
void BM_PresenterLineDownFrame(benchmark::State& s) {
  Bench b(largestImage());
  drawPage(b.v);
  Presenter p(xtermPresenterOptions());
  // Gives the presenter a frame to compare with, so the first timed frame is already a step from a
  // known screen.
  p.frame(cellsOf(b.machine), kStatusLineEnd);
  // Throws away any scrolls recorded while the first page was drawn. Left in place, they would be
  // handed over with the first timed frame, which did not cause them.
  b.machine.takeWindowScrolls();
  const int16_t last = static_cast<int16_t>(b.doc.entryCount() - 1 - kWindowRows);
  std::size_t bytes = 0;
  for (auto _ : s) {
    // Going back to the top needs the whole page drawn again, so this rare iteration costs more
    // than the others. The bytes counter holds the last frame's size only, not a mean.
    if (b.state.topLine >= last) {
      b.state.topLine = 0;
      drawPage(b.v);
    }
    lineDown(b.v);
    // Taken after every line, so each frame is told just of the scrolls that belong to it.
    const auto scrolls = b.machine.takeWindowScrolls();
    bytes = p.frame(cellsOf(b.machine), kStatusLineEnd, scrolls).size();
    benchmark::DoNotOptimize(bytes);
  }
  s.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresenterLineDownFrame);

// A page down: every row of the window new, no scroll to reuse. The pages
// are drawn beforehand, so only the presenter's work is timed.
void presentPagesDown(benchmark::State& s, const DocumentImage& image) {
  Bench b(image);
  std::vector<ScreenCells> pages;
  for (int16_t page = 0; page < 16; ++page) {
    b.state.topLine = static_cast<int16_t>(page * kWindowRows);
    drawPage(b.v);
    pages.push_back(cellsOf(b.machine));
  }
  Presenter p(xtermPresenterOptions());
  // One buffer for every frame, as the terminal host keeps it.
  std::string out;
  // Shows the last page first, so that the first timed frame, page 0, replaces page 15 just as it
  // does on every later round.
  p.appendFrame(out, pages.back(), kStatusLineEnd);
  std::size_t bytes = 0;
  std::size_t next = 0;
  for (auto _ : s) {
    out.clear();
    p.appendFrame(out, pages[next], kStatusLineEnd);
    bytes += out.size();
    // Goes round the sixteen pages: after 14 comes 15, then 0.
    next = (next + 1) % pages.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The pages differ in size, so the bytes are summed over all frames and the library divides the
  // sum by the iterations.
  s.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_PresenterPageDownFrame(benchmark::State& s) {
  presentPagesDown(s, largestImage());
}
BENCHMARK(BM_PresenterPageDownFrame);

// The same where every word has a colour of its own.
void BM_PresenterPageDownFrame_Markup(benchmark::State& s) {
  static const DocumentImage image = imageOf(markupLines(16 * kWindowRows + 1));
  presentPagesDown(s, image);
}
BENCHMARK(BM_PresenterPageDownFrame_Markup);

// --- the cells each key writes ------------------------------------------------

// The emulated PC with every cell the viewer writes counted, and the count
// taken each time it asks for a key.
class CountingPc final : public PcServices {
 public:
  explicit CountingPc(PcMachine& m) : m_(m) {}
  std::vector<uint64_t> cellsAtKey;    // cells written before each key read
  std::vector<uint64_t> scrollsAtKey;  // window scrolls likewise
  // Running totals that are not reset at a key. The work of one key is the difference between two
  // recorded totals.
  uint64_t cells = 0;
  uint64_t scrolls = 0;

  VideoModeInfo getVideoMode() override { return m_.getVideoMode(); }
  void selectActivePage(uint8_t page) override { m_.selectActivePage(page); }
  void setCursorPosition(uint8_t r, uint8_t c) override { m_.setCursorPosition(r, c); }
  CursorPosition readCursorPosition() override { return m_.readCursorPosition(); }
  void writeCharAndAttribute(uint8_t ch, uint8_t a, uint16_t n) override {
    // One call can write a run of n equal cells, and all n count.
    cells += n;
    m_.writeCharAndAttribute(ch, a, n);
  }
  void teletypeOutput(uint8_t ch) override {
    ++cells;
    m_.teletypeOutput(ch);
  }
  void scrollWindowUp(uint8_t n, uint8_t a, ScreenWindow w) override {
    // Counts calls, not rows. The cells a scroll moves are not added to cells, so the two figures
    // stay separate.
    ++scrolls;
    m_.scrollWindowUp(n, a, w);
  }
  void scrollWindowDown(uint8_t n, uint8_t a, ScreenWindow w) override {
    ++scrolls;
    m_.scrollWindowDown(n, a, w);
  }
  KeyEvent readKey() override {
    // Recorded before the read is passed on, so the totals are kept even if that read ends the run
    // with an exception.
    cellsAtKey.push_back(cells);
    scrollsAtKey.push_back(scrolls);
    return m_.readKey();
  }
  std::optional<KeyEvent> checkKey() override { return m_.checkKey(); }
  uint32_t readTickCount() override { return m_.readTickCount(); }
  void expectTick(uint32_t tick) override { m_.expectTick(tick); }
  void displayString(std::span<const uint8_t> t) override {
    cells += t.size();
    m_.displayString(t);
  }
  std::optional<uint16_t> createFile(std::span<const uint8_t> n) override {
    return m_.createFile(n);
  }
  std::optional<uint16_t> openFile(std::span<const uint8_t> n, uint8_t a) override {
    return m_.openFile(n, a);
  }
  uint16_t writeHandle(uint16_t h, std::span<const uint8_t> d) override {
    return m_.writeHandle(h, d);
  }
  void closeHandle(uint16_t h) override { m_.closeHandle(h); }
  void resizeMemoryBlock(uint16_t s, uint16_t p) override { m_.resizeMemoryBlock(s, p); }
  void loadAndExecute(std::span<const uint8_t> p, const ExecParameterBlock& b,
                      std::span<const uint8_t> t) override {
    m_.loadAndExecute(p, b, t);
  }
  void terminateWithReturnCode(uint8_t c) override { m_.terminateWithReturnCode(c); }
  void terminate() override { m_.terminate(); }
  void storeVideoWord(uint16_t s, uint16_t o, uint16_t v) override {
    // In text mode one word holds a character and its attribute, so each store is one cell. This
    // keeps direct video writes comparable with those made through the calls above.
    ++cells;
    m_.storeVideoWord(s, o, v);
  }
  uint8_t readPort(uint16_t p) override { return m_.readPort(p); }
  void disableInterrupts() override { m_.disableInterrupts(); }
  void enableInterrupts() override { m_.enableInterrupts(); }
  uint16_t programSegment() override { return m_.programSegment(); }
  std::span<const uint8_t> environmentBlock() override { return m_.environmentBlock(); }

 private:
  PcMachine& m_;
};

struct NamedKey {
  const char* name;
  KeyEvent key;
};

// The keys, in order, from the first page; each one's cells are reported.
const NamedKey kScript[] = {
    {"Tab_ignored", eventOf(PcKey::tab)},  {"Up_at_top", eventOf(PcKey::up)},
    {"PgUp_at_top", eventOf(PcKey::pgUp)}, {"Down", eventOf(PcKey::down)},
    {"Down_again", eventOf(PcKey::down)},  {"Up", eventOf(PcKey::up)},
    {"PgDn", eventOf(PcKey::pgDn)},        {"PgUp", eventOf(PcKey::pgUp)},
    {"s_toggle", eventOfCharacter('s')},   {"Down_direct_video", eventOf(PcKey::down)},
    {"End", eventOf(PcKey::end)},          {"Down_at_end", eventOf(PcKey::down)},
    {"Right", eventOf(PcKey::right)},
};

// Runs the script through the real key loop and reports the cells and scrolls of each key as
// counters. The counts are the result here; the time also covers setting up the machine.
void BM_KeyDiscipline(benchmark::State& s) {
  std::vector<uint64_t> perKey;
  std::vector<uint64_t> scrollsPerKey;
  for (auto _ : s) {
    // Everything the viewer can change is new in each iteration, so the script starts from the
    // same first page and the 's' toggle does not carry over.
    ListHost host;
    PcMachine machine(host);
    CountingPc pc(machine);
    const DocumentImage& doc = largestImage();
    ViewerState state = ViewerState::fromImage(doc);
    Viewer v{doc, state, pc};
    for (const NamedKey& k : kScript) host.keys.push_back(k.key);
    try {
      // The loop is left through InputEnded once the host has no more keys; that is the expected
      // end, not a failure.
      run(v);
    } catch (const InputEnded&) {
    }
    // Closes the list with the final totals, so that the last read has an upper bound too. For
    // totals of 100, 100 and 180 the differences are 0 and 80.
    pc.cellsAtKey.push_back(pc.cells);
    pc.scrollsAtKey.push_back(pc.scrolls);
    // Only the last iteration's figures are reported, so nothing may pile up from the ones before.
    perKey.clear();
    scrollsPerKey.clear();
    // Reads 0..n-1 take the keys; the cells between read i and read i+1 are key i's.
    for (std::size_t i = 0; i + 1 < pc.cellsAtKey.size(); ++i) {
      perKey.push_back(pc.cellsAtKey[i + 1] - pc.cellsAtKey[i]);
      scrollsPerKey.push_back(pc.scrollsAtKey[i + 1] - pc.scrollsAtKey[i]);
    }
  }
  // The read that finds no key left can add a difference beyond the script, so the loop also stops
  // at the script's length.
  for (std::size_t i = 0; i < std::size(kScript) && i < perKey.size(); ++i) {
    s.counters[std::string(kScript[i].name) + "_cells"] = static_cast<double>(perKey[i]);
    s.counters[std::string(kScript[i].name) + "_scrolls"] = static_cast<double>(scrollsPerKey[i]);
  }
  if (perKey.size() < std::size(kScript)) s.SkipWithError("the viewer read fewer keys than typed");
}
BENCHMARK(BM_KeyDiscipline)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
