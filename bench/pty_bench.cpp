// The whole-program benchmark: tildeshow and less, each in a pseudo-terminal
// of 80x25 showing the same texts, driven by keys as a terminal sends them.
// For every figure it prints both programs and their ratio; for the moves it
// also counts, from the two frames, the least a terminal needs. Then
// tildeshow alone: the memory of check and make, and make of the largest
// Markdown that fits an image, and a book: make of a 200 KB text and its
// start beside less's.
//
// usage: pty_bench TILDESHOW [--less PATH] [--floor PATH] [--seconds N] [--repeats N]
//                  [--starts N] [--ways-in-only 1]
// The floor is the do-nothing program built beside pty_bench.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_text.h"
#include "pty_report.h"
#include "side_by_side.h"
#include "ways_in.h"

using namespace tildeshow::bench;

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

long sizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The folder this program was started from, where the do-nothing program is.
std::string ownFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

// The CPU's model, the processors online and the load average, for the
// report: figures taken under load are compared within one run only.
std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string model = "unknown CPU";
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
         " processors online, load average " + one + " " + five + " " + fifteen;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "pty_bench: %s\n", what.c_str());
  std::exit(1);
}

// Writes the document's source and shown text and makes its image.
Document prepare(const std::string& tildeshow, const std::string& dir, const std::string& name,
                 const BenchDocument& text, bool idleAndAutoScroll) {
  Document d;
  d.name = name;
  const std::string sourcePath = dir + "/" + name + ".txt";
  d.markupTakenOut = text.source != text.shown;
  d.shownPath = d.markupTakenOut ? dir + "/" + name + ".shown.txt" : sourcePath;
  d.imagePath = dir + "/" + name + ".exe";
  if (!writeFile(sourcePath, joined(text.source)) || !writeFile(d.shownPath, joined(text.shown)))
    fail("cannot write in " + dir);
  const Exited made =
      runToExit({tildeshow, "make", "-t", "The benchmark text", "-o", d.imagePath, sourcePath});
  if (made.status != 0) fail("tildeshow make " + sourcePath + " failed");
  d.firstWords = text.shown[0].substr(0, 30);
  d.lines = text.source.size();
  d.shownBytes = sizeOf(d.shownPath);
  d.imageBytes = sizeOf(d.imagePath);
  d.idleAndAutoScroll = idleAndAutoScroll;
  return d;
}

// The peak resident set of one run, taken by peak_of (beside pty_bench), so
// that none of pty_bench's own pages count; with the run's exit status.
std::pair<long, int> peakOf(const std::string& dir, std::vector<std::string> argv) {
  const std::string file = dir + "/peak.txt";
  argv.insert(argv.begin(), {ownFolder() + "/peak_of", file});
  const Exited e = runToExit(argv);
  std::ifstream in(file);
  long kib = -1;
  if (!(in >> kib)) fail("peak_of gave no figure for " + argv[2]);
  return {kib, e.status};
}

void measureAuthoring(const std::string& tildeshow, const std::string& dir, int runs,
                      AuthoringFigures& a) {
  for (int i = 0; i < runs; ++i) a.baseKiB.push_back(peakOf(dir, {tildeshow, "--version"}).first);
  const std::string out = dir + "/made.exe";
  // The first, a text of a few lines, is each command's fixed base: the code
  // and tables any run of it touches.
  for (const std::size_t limit : {300u, 15000u, 30000u, 59500u}) {
    BenchDocument text = markupDocument(limit);
    const std::string path = dir + "/markup-" + std::to_string(limit) + ".txt";
    if (!writeFile(path, joined(text.source))) fail("cannot write " + path);
    AuthoringFigures::Sized s{sizeOf(path), {}, {}};
    for (int i = 0; i < 11; ++i) {
      s.checkKiB.push_back(peakOf(dir, {tildeshow, "check", path}).first);
      const auto [madeKiB, status] = peakOf(dir, {tildeshow, "make", "-o", out, path});
      if (status != 0) fail("tildeshow make " + path + " failed");
      s.makeKiB.push_back(madeKiB);
    }
    a.sized.push_back(std::move(s));
  }
  // The largest Markdown of whole sections that make takes as one image:
  // doubling, then halving the step.
  const std::string md = dir + "/largest.md";
  auto fits = [&](int sections) {
    if (!writeFile(md, markdownText(sections))) fail("cannot write " + md);
    return runToExit({tildeshow, "make", "--no-book", "-o", out, md}).status == 0;
  };
  int good = 0, step = 16;
  while (fits(good + step)) {
    good += step;
    step *= 2;
  }
  for (step /= 2; step > 0; step /= 2)
    if (fits(good + step)) good += step;
  if (good == 0) fail("no Markdown fits an image");
  fits(good);
  a.markdownSections = good;
  a.markdownBytes = sizeOf(md);
  for (int i = 0; i < runs; ++i) {
    const Exited e = runToExit({tildeshow, "make", "-o", out, md});
    a.markdownMs.push_back(e.ms);
    a.markdownCpuMs.push_back(e.cpuMs);
    const Exited base = runToExit({tildeshow, "--version"});
    a.baseMs.push_back(base.ms);
    a.baseCpuMs.push_back(base.cpuMs);
  }
}

// The middle of the figures, for the book's own table.
double middle(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A Markdown text of about 200 KB, too large for one image: make of it as a
// book (time, CPU, peak memory), and the start to the first complete frame
// of tildeshow on the text (the book made in memory) and on the contents
// make wrote, beside less on the same text.
void measureBook(const std::string& tildeshow, const std::string& less, const std::string& dir,
                 int runs) {
  int sections = 64;
  while (markdownText(sections).size() < 200'000) sections += 16;
  const std::string text = "# Big news\n\n" + markdownText(sections);
  const std::string md = dir + "/big.md", contents = dir + "/BIG.EXE";
  if (!writeFile(md, text)) fail("cannot write " + md);
  std::vector<double> makeMs, makeCpuMs, makeKiB;
  for (int i = 0; i < runs; ++i) {
    const Exited e = runToExit({tildeshow, "make", "-o", contents, md});
    if (e.status != 0) fail("tildeshow make " + md + " failed");
    makeMs.push_back(e.ms);
    makeCpuMs.push_back(e.cpuMs);
    makeKiB.push_back(
        static_cast<double>(peakOf(dir, {tildeshow, "make", "-o", contents, md}).first));
  }
  struct Start {
    const char* what;
    std::vector<std::string> argv;
    int firstRow;
    std::string quit;
    std::vector<double> ms = {}, cpuMs = {}, kib = {};
  };
  std::vector<Start> starts = {
      {"tildeshow big.md (the book made in memory)",
       {tildeshow, "--commands", "deny", md},
       1,
       keys::esc},
      {"tildeshow BIG.EXE (the contents make wrote)",
       {tildeshow, "--commands", "deny", contents},
       1,
       keys::esc},
      {"less big.md", {less, md}, 0, "q"},
  };
  for (int i = 0; i < runs; ++i) {
    for (Start& s : starts) {
      Program p(s.what, s.argv);
      std::size_t bytes = 0;
      const int row = s.firstRow;
      s.ms.push_back(p.start(
          [row](const ScreenModel& m) {
            return m.rowText(row).find("Big news") != std::string::npos;
          },
          bytes));
      s.kib.push_back(static_cast<double>(p.peakResidentKiB()));
      s.cpuMs.push_back(p.quit(s.quit).cpuMs);
    }
  }
  std::printf("\n### A book: %zu bytes of Markdown, median of %d\n\n", text.size(), runs);
  std::printf("| | ms | CPU ms | peak KiB |\n|---|---|---|---|\n");
  std::printf("| make (the contents and its parts) | %.2f | %.2f | %.0f |\n", middle(makeMs),
              middle(makeCpuMs), middle(makeKiB));
  for (const Start& s : starts)
    std::printf("| start to first frame: %s | %.2f | %.2f | %.0f |\n", s.what, middle(s.ms),
                middle(s.cpuMs), middle(s.kib));
  std::fflush(stdout);
}

// Auto-scroll at steps of 1, 8 and 256 ticks on the document's image, and
// paused: how often tildeshow wakes (its voluntary context switches) over
// `seconds`, beside the steps it made (the bursts of output).
void measureAutoScrollWakeUps(const std::string& tildeshow, const Document& d, int seconds) {
  struct Pace {
    const char* what;
    int step;
    std::vector<std::string> keys;  // after Ctrl+S, which starts at step 8
  };
  const std::vector<Pace> paces = {{"step 1", 1, std::vector<std::string>(3, keys::insert)},
                                   {"step 8", 8, {}},
                                   {"step 256", 256, std::vector<std::string>(5, keys::del)},
                                   {"paused", 8, {" "}}};
  std::printf("\n### Auto-scroll: wake-ups per second, %d s at each pace\n\n", seconds);
  std::printf(
      "| pace (ticks a step) | steps per second | wake-ups per second | wake-ups per step |\n");
  std::printf("|---|---|---|---|\n");
  for (const Pace& pace : paces) {
    Program p("tildeshow", {tildeshow, "--commands", "deny", d.imagePath});
    std::size_t bytes = 0;
    p.start([&d](const ScreenModel& m) { return m.rowText(1).find(d.firstWords) == 0; }, bytes);
    p.type(keys::ctrlS);
    for (const std::string& key : pace.keys) p.type(key);
    // The space is seen at the next step: the pause begins after it.
    if (pace.keys == std::vector<std::string>{" "}) p.settle(pace.step * 55 + 200, 2000);
    std::vector<Burst> bursts;
    const long before = p.sleeps();
    p.settle(seconds * 1000 + 100, seconds * 1000, &bursts);
    const double wakeUps = static_cast<double>(p.sleeps() - before) / seconds;
    const double steps = static_cast<double>(bursts.size()) / seconds;
    char perStep[32] = "no step in the time";
    if (!bursts.empty()) std::snprintf(perStep, sizeof perStep, "%.2f", wakeUps / steps);
    std::printf("| %s | %.2f | %.2f | %s |\n", pace.what, steps, wakeUps, perStep);
    // A run sees the key at its next step.
    p.quit(keys::esc, 1000 + pace.step * 1000 / 18);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr,
                 "usage: pty_bench TILDESHOW [--less PATH] [--floor PATH] [--seconds N] "
                 "[--repeats N] [--starts N] [--ways-in-only 1]\n");
    return 2;
  }
  const std::string tildeshow = argv[1];
  std::string less = "/usr/bin/less";
  std::string floorProgram = ownFolder() + "/do_nothing";
  RunOptions options;
  bool waysInOnly = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--less")
      less = argv[i + 1];
    else if (opt == "--floor")
      floorProgram = argv[i + 1];
    else if (opt == "--seconds")
      options.seconds = std::atoi(argv[i + 1]);
    else if (opt == "--repeats")
      options.repeats = std::atoi(argv[i + 1]);
    else if (opt == "--starts")
      options.starts = std::atoi(argv[i + 1]);
    else if (opt == "--ways-in-only")
      waysInOnly = std::atoi(argv[i + 1]) != 0;
    else
      fail("unknown option " + opt);
  }
  for (const std::string& program : {tildeshow, less, floorProgram})
    if (access(program.c_str(), X_OK) != 0) fail("cannot run " + program);
  char dirTemplate[] = "/tmp/tildeshow-bench.XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) fail("cannot make a folder in /tmp");

  std::printf("machine at the start: %s\n", machine().c_str());
  std::fflush(stdout);
  BenchDocument plain;
  for (std::string& line : plainLines(59500)) plain.add(line);
  BenchDocument technical = technicalDocument(59500);
  addRareWord(technical);
  BenchDocument markup = markupDocument(59500);
  addRareWord(markup);
  const std::vector<Document> documents = {
      prepare(tildeshow, dir, "plain", plain, true),
      prepare(tildeshow, dir, "technical", technical, false),
      prepare(tildeshow, dir, "markup", markup, false),
  };
  if (waysInOnly) {
    measureWaysIn(tildeshow, less, documents[0], std::string(dir) + "/plain.txt", dir, options);
    return std::system((std::string("rm -rf '") + dir + "'").c_str()) == 0 ? 0 : 1;
  }
  const std::vector<Side> sides = {
      {"tildeshow", {tildeshow, "--commands", "deny"}, true, Driver{"F", "", keys::esc, true}, 1},
      {"less", {less}, false, Driver{"/", "g", "q", false}, 0},
  };
  Floor floor;
  std::vector<std::vector<Figures>> figures;
  measure(sides, documents, {floorProgram}, options, floor, figures);
  AuthoringFigures authoring;
  measureAuthoring(tildeshow, dir, options.starts, authoring);
  printReport(documents, floor, figures, authoring, options);
  measureWaysIn(tildeshow, less, documents[0], std::string(dir) + "/plain.txt", dir, options);
  measureBook(tildeshow, less, dir, options.starts);
  measureAutoScrollWakeUps(tildeshow, documents[0], options.seconds);
  std::printf("machine at the end: %s\n", machine().c_str());
  const std::string cleanup = std::string("rm -rf '") + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
