/*
 * Compares the ways of opening a text in tildeshow with less, by start time, peak memory and,
 * where valgrind is installed, instruction counts. measureWaysIn first has the self-displaying
 * file made, then starts every way in turn in its own pseudo-terminal and gathers the figures,
 * then repeats runs under callgrind. The two print functions turn these figures into Markdown
 * tables on standard output, the second one with a verdict for each target. The figures run
 * parallel to the list of ways, and the order of that list matters: less comes last and the
 * targets pick the others by index.
 */
#include "ways_in.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tildeshow::bench {

namespace {

// One command line to measure. firstRow is the screen row where the document's first words must
// appear for the first frame to count as complete: 1 for the tildeshow forms, 0 for less.
struct Way {
  std::string name;
  std::vector<std::string> argv;  // the file included
  int firstRow;
  std::string quit;
};

// startMs and firstFrameKiB get one entry per start, afterKeysKiB only from the first three, and
// residentParts comes from the first start alone. startInstructions stays at -1 when nothing was
// counted.
struct WayFigures {
  std::vector<double> startMs;
  std::vector<long> firstFrameKiB, afterKeysKiB;
  std::map<std::string, long> residentParts;  // at the first frame
  long startInstructions = -1;                // exec to quit, by callgrind
};

// Takes its own copy, since it sorts. An odd count gives the middle value and an even one the mean
// of the middle two: 4, 1, 3, 2 gives 2.5. An empty list gives 0, which ratio then shows as "-"
// when it is the divisor.
template <typename T>
double median(std::vector<T> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? static_cast<double>(v[n / 2])
                    : (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2;
}

std::string fmt(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Two decimals, as in 3 and 2 giving "1.50". A divisor of zero, or the -1 that stands for no
// count, gives "-".
std::string ratio(double a, double b) {
  return b > 0 ? fmt(a / b, 2) : "-";
}

// Lists the parts in this fixed order, not the map's, and leaves out those that are absent, as in
// "binary 120, heap 40".
std::string parts(const std::map<std::string, long>& p) {
  std::string s;
  for (const char* k : {"binary", "libraries", "heap", "stack", "other"}) {
    const auto it = p.find(k);
    if (it == p.end()) continue;
    if (!s.empty()) s += ", ";
    s += std::string(k) + " " + std::to_string(it->second);
  }
  return s;
}

// The program's own pages: its file, heap and stack.
long ownKiB(const std::map<std::string, long>& p) {
  // A part that is absent adds nothing. Libraries and other are left out on purpose of the
  // comparison in printTargets, which looks at the program's own pages.
  long kib = 0;
  for (const char* k : {"binary", "heap", "stack"})
    if (const auto it = p.find(k); it != p.end()) kib += it->second;
  return kib;
}

// The keys after which the memory is taken again: moves through the whole
// document and back.
std::vector<std::string> sessionKeys(const Program& p) {
  // Sixteen keys: five Down, five PgDn, End and five Up. The cursor sequences depend on the mode
  // the program has set on its screen, so this is to be called after the first frame, not before
  // the start.
  std::vector<std::string> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(keys::cursor(p.screen(), 'B'));
  for (int i = 0; i < 5; ++i) keys.push_back(keys::pageDown);
  keys.push_back(keys::cursor(p.screen(), 'F'));
  for (int i = 0; i < 5; ++i) keys.push_back(keys::cursor(p.screen(), 'A'));
  return keys;
}

// The program's path through PATH; empty when it is not there.
std::string found(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  // Walks the entries between colons; the last one ends at the string's length because find gives
  // npos there. For "/usr/bin:/bin" the entries start at 0 and 9, and at becomes 14, past the
  // length of 13, which ends the loop. The first executable match wins, as in a shell.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// The instructions callgrind counts for a run of `way`: started, the keys
// typed (count of each, in turn), quit. -1 when callgrind gave no count.
long instructions(const std::string& valgrind, const Way& way, const std::string& dir,
                  const std::function<bool(const ScreenModel&)>& complete,
                  const std::vector<std::pair<char, int>>& keys) {
  const std::string out = dir + "/callgrind.out";
  // Callgrind's options must come before the program, as everything after the program's name is
  // passed to it as its own arguments.
  std::vector<std::string> argv = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out};
  argv.insert(argv.end(), way.argv.begin(), way.argv.end());
  Program p(way.name + " under callgrind", argv);
  std::size_t bytes = 0;
  p.start(complete, bytes);
  p.settle(500, 5000);
  // 'P' stands for PgDn; any other letter is the final one of a cursor sequence, so 'A' is Up and
  // 'B' is Down. The sequence is made anew for each press, from the mode the screen is in at that
  // moment.
  for (const auto& [key, count] : keys)
    for (int i = 0; i < count; ++i)
      p.press(key == 'P' ? keys::pageDown : keys::cursor(p.screen(), key));
  // Callgrind writes its totals when the program ends, so the quit has to come before the file is
  // read.
  p.quit(way.quit);
  std::ifstream in(out);
  // Takes the first line that begins with either word. From "totals: 12345" the text after the
  // colon goes to atol, which skips the space and gives 12345.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      return std::atol(line.c_str() + line.find(':') + 1);
  return -1;
}

const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

// Instructions per key, by callgrind.
struct PerKey {
  double down = -1, up = -1, pageDown = -1;
};
// Pairs each row's label with the member that holds its figure. Both print functions loop over
// this list, so a key added here shows up in the table and in the targets.
constexpr std::pair<const char*, double PerKey::*> kPerKeyRows[] = {
    {"Down", &PerKey::down}, {"Up", &PerKey::up}, {"PgDn", &PerKey::pageDown}};

void printTable(const std::vector<Way>& ways, const std::vector<WayFigures>& f,
                const PerKey (&keysOf)[2], bool counted);
void printTargets(const std::vector<Way>& ways, const std::vector<WayFigures>& f,
                  const PerKey (&keysOf)[2], bool counted);

}  // namespace

// Runs all measurements before printing anything, so the tables come out in one piece. dir
// receives the native file and callgrind's output and must be writable.
void measureWaysIn(const std::string& tildeshow, const std::string& less, const Document& doc,
                   const std::string& source, const std::string& dir, const RunOptions& options) {
  // The self-displaying file make --native writes of the same text.
  const std::string native = dir + "/plain-native";
  if (runToExit({tildeshow, "make", "--native", "-t", "The benchmark text", "-o", native, source})
          .status != 0)
    std::fprintf(stderr, "pty_bench: tildeshow make --native failed\n");
  // printTargets relies on these positions: 0 is the bare form that 1 and 2 are held against, 3 is
  // the text, 4 the native file, and the last entry is less. An entry added or moved here means
  // changing the indices there.
  const std::vector<Way> ways = {
      {"`tildeshow FILE` (the image)", {tildeshow, doc.imagePath}, 1, keys::esc},
      {"`tildeshow view FILE`", {tildeshow, "view", doc.imagePath}, 1, keys::esc},
      {"`tildeshow view --commands=deny FILE`",
       {tildeshow, "view", "--commands=deny", doc.imagePath},
       1,
       keys::esc},
      {"`tildeshow notes.txt` (the text)", {tildeshow, source}, 1, keys::esc},
      {"the `make --native` file", {native}, 1, keys::esc},
      {"less", {less, doc.shownPath}, 0, "q"},
  };
  std::vector<WayFigures> f(ways.size());
  // Gives the test for a complete first frame of one way: its first row contains the document's
  // first words. The returned function keeps references to the document and the way, so it must
  // not outlive either; ways is not changed after this point.
  auto complete = [&](const Way& w) -> std::function<bool(const ScreenModel&)> {
    return [&doc, &w](const ScreenModel& s) {
      return s.rowText(w.firstRow).find(doc.firstWords) != std::string::npos;
    };
  };
  // Interleaved, start for start; the memory after keys on a few runs.
  for (int k = 0; k < options.starts; ++k)
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Program p(ways[i].name, ways[i].argv);
      std::size_t bytes = 0;
      f[i].startMs.push_back(p.start(complete(ways[i]), bytes));
      // A peak never goes down, so it has to be read before any key is pressed to stand for the
      // first frame alone.
      f[i].firstFrameKiB.push_back(p.peakResidentKiB());
      if (k == 0) f[i].residentParts = p.residentParts();
      // Typing the session takes time, so only three starts do it. The peak read afterwards covers
      // the start as well as the keys.
      if (k < 3) {
        for (const std::string& key : sessionKeys(p)) p.press(key);
        f[i].afterKeysKiB.push_back(p.peakResidentKiB());
      }
      p.quit(ways[i].quit);
    }
  const std::string valgrind = found("valgrind");
  const bool counted = !valgrind.empty();
  // Instructions per key: runs of 0, 10 Down, 10 Down and 10 Up, 10 PgDn,
  // each the difference from the run before it.
  PerKey keysOf[2];  // the image's bare form, less
  if (counted) {
    // An empty key list leaves just the start and the quit to be counted.
    for (std::size_t i = 0; i < ways.size(); ++i)
      f[i].startInstructions = instructions(valgrind, ways[i], dir, complete(ways[i]), {});
    const Way* keyed[2] = {&ways[0], &ways.back()};
    for (int s = 0; s < 2; ++s) {
      const auto count = [&](const std::vector<std::pair<char, int>>& keys) {
        return static_cast<double>(
            instructions(valgrind, *keyed[s], dir, complete(*keyed[s]), keys));
      };
      // Subtracting a run without the keys removes the cost of starting and quitting: 1,000,000
      // without keys and 1,200,000 with ten Downs make 20,000 per Down. Up is counted after ten
      // Downs, so that there are lines to go back to, and is measured against the run with those
      // Downs alone. PgDn is measured against the run without keys.
      const double none = count({}), downs = count({{'B', 10}});
      const double ups = count({{'B', 10}, {'A', 10}}), pages = count({{'P', 10}});
      keysOf[s] = {(downs - none) / 10, (ups - downs) / 10, (pages - none) / 10};
    }
  }

  std::printf(
      "\nThe ways in, on %s (%ld bytes of text as its author wrote it), %d starts each:\n\n",
      doc.name.c_str(), static_cast<long>(doc.shownBytes), options.starts);
  printTable(ways, f, keysOf, counted);
  printTargets(ways, f, keysOf, counted);
}

namespace {

void printTable(const std::vector<Way>& ways, const std::vector<WayFigures>& f,
                const PerKey (&keysOf)[2], bool counted) {
  std::printf(
      "| way in | start to first frame (ms) | / less | peak memory at the first frame "
      "(KiB) | / less | after keys (KiB) | / less | instructions, start to quit | / "
      "less | resident at the first frame by what holds it (KiB) |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |\n");
  // less is the last way, and every "/ less" column divides by its figures; its own row therefore
  // shows 1.00 where there is a figure.
  const WayFigures& l = f.back();
  for (std::size_t i = 0; i < ways.size(); ++i) {
    const WayFigures& w = f[i];
    const std::string ir =
        w.startInstructions >= 0 ? std::to_string(w.startInstructions) : std::string("-");
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", ways[i].name.c_str(),
        fmt(median(w.startMs), 2).c_str(), ratio(median(w.startMs), median(l.startMs)).c_str(),
        fmt(median(w.firstFrameKiB), 0).c_str(),
        ratio(median(w.firstFrameKiB), median(l.firstFrameKiB)).c_str(),
        fmt(median(w.afterKeysKiB), 0).c_str(),
        ratio(median(w.afterKeysKiB), median(l.afterKeysKiB)).c_str(), ir.c_str(),
        ratio(static_cast<double>(w.startInstructions), static_cast<double>(l.startInstructions))
            .c_str(),
        parts(w.residentParts).c_str());
  }
  if (counted) {
    std::printf("\n| instructions per key (callgrind) | tildeshow | less | tildeshow / less |\n");
    std::printf("| --- | ---: | ---: | ---: |\n");
    for (const auto& [name, field] : kPerKeyRows)
      std::printf("| %s | %s | %s | %s |\n", name, fmt(keysOf[0].*field, 0).c_str(),
                  fmt(keysOf[1].*field, 0).c_str(),
                  ratio(keysOf[0].*field, keysOf[1].*field).c_str());
  } else {
    std::printf("\nvalgrind is not installed: no instruction counts.\n");
  }
}

// Prints one row per target. A missed target changes only the word in its row; nothing is returned
// to the caller.
void printTargets(const std::vector<Way>& ways, const std::vector<WayFigures>& f,
                  const PerKey (&keysOf)[2], bool counted) {
  const WayFigures& l = f.back();
  std::printf("\n| target | figure | verdict |\n| --- | --- | --- |\n");
  const WayFigures& bare = f[0];
  auto target = [](const std::string& what, const std::string& figure, bool met) {
    std::printf("| %s | %s | %s |\n", what.c_str(), figure.c_str(), verdict(met));
  };
  // Returns the text to show and the unrounded ratio. The verdict uses the latter, so 1004 against
  // 1000 KiB is shown as 1.00x and still misses a limit of 1.0.
  auto kib = [](const WayFigures& a, const WayFigures& b, bool afterKeys) {
    const double x = median(afterKeys ? a.afterKeysKiB : a.firstFrameKiB);
    const double y = median(afterKeys ? b.afterKeysKiB : b.firstFrameKiB);
    return std::pair{fmt(x, 0) + " / " + fmt(y, 0) + " KiB (" + ratio(x, y) + "x)", x / y};
  };
  for (const std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) {
    const auto [first, firstRatio] = kib(f[i], l, false);
    target(ways[i].name + ": memory at the first frame <= less's", first, firstRatio <= 1.0);
    const auto [after, afterRatio] = kib(f[i], l, true);
    target(ways[i].name + ": memory after keys <= less's", after, afterRatio <= 1.0);
  }
  for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    // The same program run the same way: the instructions say it best, and
    // its own pages (file, heap, stack), which do not move between runs as
    // libc's resident code does.
    const double a = static_cast<double>(f[i].startInstructions);
    const double b = static_cast<double>(bare.startInstructions);
    if (counted)
      target(ways[i].name + ": instructions as the bare form's (within 1%)",
             fmt(a, 0) + " / " + fmt(b, 0) + " (" + ratio(a, b) + "x)", a <= b * 1.01);
    // Absolute slack instead of a percentage: 300 KiB for the bare form allows up to 308 here.
    const long own = ownKiB(f[i].residentParts), bareOwn = ownKiB(bare.residentParts);
    target(ways[i].name + ": its own resident pages as the bare form's (within 8 KiB)",
           std::to_string(own) + " / " + std::to_string(bareOwn) + " KiB", own <= bareOwn + 8);
  }
  const WayFigures& text = f[3];
  // Judged on the medians, not on the rounded text: with less at 2.00 ms the limit is 2.20 ms.
  target(ways[3].name + ": start <= 1.1x less's",
         fmt(median(text.startMs), 2) + " / " + fmt(median(l.startMs), 2) + " ms (" +
             ratio(median(text.startMs), median(l.startMs)) + "x)",
         median(text.startMs) <= 1.1 * median(l.startMs));
  const auto [textMemory, textRatio] = kib(text, l, false);
  target(ways[3].name + ": memory at the first frame <= 1.1x less's", textMemory, textRatio <= 1.1);
  if (counted) {
    // Strictly fewer, so an equal count is a miss.
    for (const auto& [name, field] : kPerKeyRows)
      target(std::string(name) + ": instructions < less's",
             fmt(keysOf[0].*field, 0) + " / " + fmt(keysOf[1].*field, 0),
             keysOf[0].*field < keysOf[1].*field);
  }
}

}  // namespace

}  // namespace tildeshow::bench
