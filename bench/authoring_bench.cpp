// make on Markdown: the whole way from the file's bytes to an image (render,
// transliterate, check, build), as `tildeshow make` takes it. Files of 50 KB
// of two kinds: prose (headings, paragraphs, lists, quotes, code) and one
// heavy with tables, whose drawing makes far more bytes than the Markdown;
// and the largest prose that still fits an image, the most a document made
// from Markdown converts. Each says in its label whether its document fits
// an image; the conversion runs whole either way. And the input that costs
// the renderer most per byte of all that were tried: one line of as many
// constructs as the largest source holds. Then the renderer alone beside
// md4c's own HTML renderer on the prose and the tables, per input byte.
//
//   build/authoring_bench [--benchmark_filter=Tables]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "authoring/markdown.h"
#include "authoring/md4c_library.h"
#include "authoring/prepare.h"
#include "authoring/source_text.h"
#include "authoring_corpus.h"
#include "image/image_writer.h"

using namespace tildeshow;
using namespace tildeshow::bench;

namespace {

constexpr size_t kMarkdownBytes = 50 * 1024;

struct Made {
  PreparedSource prepared;
  ImageBuild built;
};

Made make(const std::string& markdown) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(markdown.data()),
                                       markdown.size());
  AuthoringOptions options;
  options.summarize = true;
  Made made{prepareSource(bytes, "bench.md", options), {}};
  ImageSource source;
  source.text = made.prepared.text;
  source.title = made.prepared.title;
  made.built = buildImage(source);
  return made;
}

// The most whole prose sections whose document still fits an image: a
// document grows with every section, so a bisection over their count finds it.
std::string largestFittingProse() {
  int fits = 1, tooMany = 2;
  while (!make(sections(proseSection, tooMany)).built.bytes.empty()) {
    fits = tooMany;
    tooMany *= 2;
  }
  while (tooMany - fits > 1) {
    const int middle = (fits + tooMany) / 2;
    (make(sections(proseSection, middle)).built.bytes.empty() ? tooMany : fits) = middle;
  }
  return sections(proseSection, fits);
}

void makeFromMarkdown(benchmark::State& state, const std::string& markdown) {
  size_t storedBytes = 0;
  bool fits = false;
  for (auto _ : state) {
    const Made made = make(markdown);
    benchmark::DoNotOptimize(made.built.bytes.data());
    storedBytes = made.prepared.text.size();
    fits = !made.built.bytes.empty();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markdown.size()));
  state.counters["markdown_bytes"] = static_cast<double>(markdown.size());
  state.counters["stored_bytes"] = static_cast<double>(storedBytes);
  state.SetLabel(fits ? "fits an image" : "too large for an image");
}

void BM_MakeMarkdownProse(benchmark::State& state) {
  static const std::string markdown = sourceOf(proseSection, kMarkdownBytes);
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeMarkdownProse)->Unit(benchmark::kMillisecond);

void BM_MakeMarkdownTables(benchmark::State& state) {
  static const std::string markdown = sourceOf(tableSection, kMarkdownBytes);
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeMarkdownTables)->Unit(benchmark::kMillisecond);

// The target: under 10 ms on the machine the benchmarks run on.
void BM_MakeLargestFittingMarkdown(benchmark::State& state) {
  static const std::string markdown = largestFittingProse();
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeLargestFittingMarkdown)->Unit(benchmark::kMillisecond);

// The renderer as make runs it (stored bytes, no places) and md4c's own
// HTML renderer, in turn on the same Markdown with the same dialect (tables
// too): the time of each per input byte, and tildeshow's over md4c's.
void renderBesideMd4c(benchmark::State& state, const std::string& markdown) {
  std::string error;
  const Md4c* md = md4c(error);
  if (md == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  MarkdownOptions options;
  options.stored = true;
  options.places = false;
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const RenderedMarkdown rendered = renderMarkdown(markdown, options);
    benchmark::DoNotOptimize(rendered.stored.data());
    const Clock::time_point between = Clock::now();
    size_t html = 0;
    md->html(
        markdown.data(), static_cast<MD_SIZE>(markdown.size()),
        [](const MD_CHAR*, MD_SIZE size, void* out) { *static_cast<size_t*>(out) += size; }, &html,
        MD_DIALECT_COMMONMARK | MD_FLAG_TABLES, 0);
    benchmark::DoNotOptimize(html);
    ours += between - start;
    theirs += Clock::now() - between;
  }
  const double bytes = static_cast<double>(state.iterations() * markdown.size());
  const auto ns = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
  };
  state.counters["tildeshow_ns_per_byte"] = ns(ours) / bytes;
  state.counters["md4c_html_ns_per_byte"] = ns(theirs) / bytes;
  state.counters["ratio"] = ns(ours) / ns(theirs);
}

void BM_RenderProseBesideMd4c(benchmark::State& state) {
  static const std::string markdown = sourceOf(proseSection, kMarkdownBytes);
  renderBesideMd4c(state, markdown);
}
BENCHMARK(BM_RenderProseBesideMd4c)->Unit(benchmark::kMillisecond);

void BM_RenderTablesBesideMd4c(benchmark::State& state) {
  static const std::string markdown = sourceOf(tableSection, kMarkdownBytes);
  renderBesideMd4c(state, markdown);
}
BENCHMARK(BM_RenderTablesBesideMd4c)->Unit(benchmark::kMillisecond);

// One line of `unit` after `unit`, as long as the largest source that
// make reads, then `tail`.
std::string oneLineOf(std::string_view unit, std::string_view tail) {
  std::string markdown;
  while (markdown.size() + unit.size() + tail.size() <= kLargestSourceBytes) markdown += unit;
  return markdown += tail;
}

// Links to a definition on another line, "[a][r] [a][r] ...": of the
// inputs of one construct over and over (emphasis, escapes, code spans,
// links, references, links to anchors, entities, inline HTML and comments,
// nested lists and quotes), the dearest per byte.
void BM_MakeMarkdownOneLineOfConstructs(benchmark::State& state) {
  static const std::string markdown = oneLineOf("[a][r] ", "\n\n[r]: x\n");
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeMarkdownOneLineOfConstructs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
