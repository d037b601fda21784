// make on a Markdown file of 50 KB: the whole way from the file's bytes to
// an image (render, transliterate, check, build), as `tildeshow make` takes
// it. Two kinds of file: prose (headings, paragraphs, lists, quotes, code)
// and one heavy with tables, whose drawing makes far more bytes than the
// Markdown. Each says in its label whether its document fits an image;
// the conversion runs whole either way.
//
//   build/authoring_bench [--benchmark_filter=Tables]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "authoring/prepare.h"
#include "image/image_writer.h"

using namespace tildeshow;

namespace {

constexpr size_t kMarkdownBytes = 50 * 1024;

// A fixed pseudo-random walk, so that every run converts the same bytes.
class Walk {
 public:
  uint32_t next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }
  std::string words(int count) {
    static const char* const kWords[] = {
        "the",    "viewer", "shows", "a",        "document", "line",   "page",    "café",
        "naïve",  "Zürich", "—",     "“quoted”", "it’s",     "screen", "of",      "text",
        "and",    "every",  "key",   "moves",    "down",     "…",      "through", "€5",
        "window", "status", "row",   "column",   "glyph",    "cell",   "colour",  "~/home",
    };
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += kWords[next(sizeof kWords / sizeof kWords[0])];
    }
    return out;
  }

 private:
  uint32_t state_ = 2024;
};

std::string proseSection(Walk& walk, int n) {
  std::string s = (n % 4 == 0 ? "# Part " : "## Section ") + std::to_string(n) + "\n\n";
  s += walk.words(40) + " *" + walk.words(3) + "* and **" + walk.words(2) + "** with `code` and " +
       "[a link](https://example.org/" + std::to_string(n) + ").\n" + walk.words(30) + "\n\n";
  s += "- " + walk.words(12) + "\n- " + walk.words(25) + "\n  - " + walk.words(8) + "\n\n";
  s += "1. " + walk.words(10) + "\n2. " + walk.words(14) + "\n\n";
  s += "> " + walk.words(30) + "\n\n";
  s += "```\nint main() { return " + std::to_string(n) + "; }  // " + walk.words(5) + "\n```\n\n";
  return s;
}

std::string tableSection(Walk& walk, int n) {
  std::string s =
      "## Table " + std::to_string(n) + "\n\n| Name | Value | Notes |\n|:---|---:|---|\n";
  for (int row = 0; row < 8; ++row)
    s += "| " + walk.words(1) + " | " + std::to_string(walk.next(100000)) + " | " +
         walk.words(static_cast<int>(3 + walk.next(12))) + " |\n";
  return s + "\n" + walk.words(20) + "\n\n";
}

std::string markdownOf(std::string (*section)(Walk&, int)) {
  Walk walk;
  std::string markdown;
  for (int n = 1; markdown.size() < kMarkdownBytes; ++n) markdown += section(walk, n);
  markdown.resize(markdown.rfind('\n', kMarkdownBytes) + 1);
  return markdown;
}

void makeFromMarkdown(benchmark::State& state, const std::string& markdown) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(markdown.data()),
                                       markdown.size());
  AuthoringOptions options;
  options.summarizeScrollCuts = true;
  size_t storedBytes = 0;
  bool fits = false;
  for (auto _ : state) {
    const PreparedSource prepared = prepareSource(bytes, "bench.md", options);
    ImageSource source;
    source.text = prepared.text;
    source.title = prepared.title;
    const ImageBuild built = buildImage(source);
    benchmark::DoNotOptimize(built.bytes.data());
    storedBytes = prepared.text.size();
    fits = !built.bytes.empty();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markdown.size()));
  state.counters["markdown_bytes"] = static_cast<double>(markdown.size());
  state.counters["stored_bytes"] = static_cast<double>(storedBytes);
  state.SetLabel(fits ? "fits an image" : "too large for an image");
}

void BM_MakeMarkdownProse(benchmark::State& state) {
  static const std::string markdown = markdownOf(proseSection);
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeMarkdownProse)->Unit(benchmark::kMillisecond);

void BM_MakeMarkdownTables(benchmark::State& state) {
  static const std::string markdown = markdownOf(tableSection);
  makeFromMarkdown(state, markdown);
}
BENCHMARK(BM_MakeMarkdownTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
