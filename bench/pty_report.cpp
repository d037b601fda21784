/*
 * Prints the benchmark's results to standard output as Markdown: the conditions of the run, a
 * table of figures with both programs side by side, a table of targets with verdicts, and closing
 * notes. The samples come in already measured; here they are reduced to medians and quartiles and
 * formatted. Lines of the first table go through row, on which the other row helpers build, while
 * the targets have a printer of their own. Documents and figures are matched by index, so both
 * must have the same order, with two sides for each document.
 */
#include "pty_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "host/tick_clock.h"

namespace tildeshow::bench {

namespace {

// The value at fraction q of the sorted values, between neighbours.
template <typename T>
double quantile(std::vector<T> v, double q) {
  // No samples give 0. The test also keeps size() - 1 below from wrapping round.
  if (v.empty()) return 0;
  // The vector came by value, so sorting leaves the caller's samples in the order they were
  // measured.
  std::sort(v.begin(), v.end());
  // A position among the indexes, mostly between two: for 10, 20, 30, 40 and q = 0.25 it is 0.75,
  // so the result is 10 * 0.25 + 20 * 0.75 = 17.5.
  const double at = q * static_cast<double>(v.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  // At the last value there is no neighbour above; it is then paired with itself.
  const std::size_t above = std::min(below + 1, v.size() - 1);
  const double part = at - static_cast<double>(below);
  return static_cast<double>(v[below]) * (1 - part) + static_cast<double>(v[above]) * part;
}

// For an even count this is the mean of the two middle values; for no samples it is 0.
template <typename T>
double median(const std::vector<T>& v) {
  return quantile(v, 0.5);
}

std::string fmt(double v, int decimals = 1) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// A dash stands where the divisor is 0, as the median of an empty list is; 3 to 2 gives 1.50.
std::string ratio(double a, double b) {
  return b > 0 ? fmt(a / b, 2) : "-";
}

// The quartiles of both programs, as a note.
template <typename T>
std::string spread(const std::vector<T>& t, const std::vector<T>& l, int decimals) {
  // With l empty only the first pair is written, which serves the figures that tildeshow alone
  // has.
  std::string s =
      "quartiles " + fmt(quantile(t, 0.25), decimals) + "-" + fmt(quantile(t, 0.75), decimals);
  if (!l.empty())
    s += " / " + fmt(quantile(l, 0.25), decimals) + "-" + fmt(quantile(l, 0.75), decimals);
  return s;
}

// One row of the table: | figure | document | tildeshow | less | ratio |
// least | tildeshow / least | note |
void row(const std::string& what, const std::string& doc, const std::string& ts,
         const std::string& less, const std::string& r, const std::string& least = "",
         const std::string& toLeast = "", const std::string& note = "") {
  // Eight cells, as in the heading; arguments left out become empty cells, so the columns stay in
  // line.
  std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), doc.c_str(), ts.c_str(),
              less.c_str(), r.c_str(), least.c_str(), toLeast.c_str(), note.c_str());
}

// The ratio is taken before rounding, so it can differ a little from the quotient of the two
// printed figures.
void compare(const std::string& what, const std::string& doc, double ts, double less, int decimals,
             const std::string& note = "") {
  row(what, doc, fmt(ts, decimals), fmt(less, decimals), ratio(ts, less), "", "", note);
}

// Bytes against the least for tildeshow's frames (less's least in the note,
// since its window differs by a row).
void bytesRow(const std::string& what, const std::string& doc, const Moves& t, const Moves& l) {
  // Each program is held to the least for its own screens: 110 bytes where 100 would do is 1.10,
  // whatever the other one wrote.
  const double tb = median(t.bytes), lb = median(l.bytes), least = median(t.least);
  row(what, doc, fmt(tb, 0), fmt(lb, 0), ratio(tb, lb), fmt(least, 0), ratio(tb, least),
      "less's least " + fmt(median(l.least), 0) + ", less / its least " +
          ratio(lb, median(l.least)));
}

// A median of counts: whole unless it falls between two.
std::string countOf(double v) {
  // The cast drops the fraction, so equality means a whole number. Medians of whole counts are
  // whole or end in a half, so one decimal is exact: 2 prints as 2, and 2.5 as 2.5.
  return fmt(v, v == static_cast<double>(static_cast<long>(v)) ? 0 : 1);
}

void counts(const std::string& what, const std::string& doc, const std::vector<int>& t,
            const std::vector<int>& l, const std::string& note) {
  row(what, doc, countOf(median(t)), countOf(median(l)), ratio(median(t), median(l)), "", "", note);
}

const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

}  // namespace

// figures[d][0] is tildeshow's, figures[d][1] less's.
void printReport(const std::vector<Document>& documents, const Floor& floor,
                 const std::vector<std::vector<Figures>>& figures,
                 const AuthoringFigures& authoring, const RunOptions& options) {
  // Down is announced with twice the repeats of the other keys: 10 repeats mean 20 Downs.
  std::printf(
      "pty_bench: 80x25, TERM=xterm-256color, LC_ALL=C.UTF-8; %d starts and %d repeats "
      "per key (Down %d), medians; a frame ends after %d ms without output\n",
      options.starts, options.repeats, options.repeats * 2, kQuietMs);
  for (const Document& d : documents)
    std::printf("  %s: %zu lines, %ld bytes of UTF-8 text shown by less%s, image %ld bytes\n",
                d.name.c_str(), d.lines, d.shownBytes,
                d.markupTakenOut ? " (the markup taken out)" : "", d.imageBytes);
  // What forking, a terminal, an exec and the reaping cost with no work done in between; it is
  // taken off both programs' start times below.
  const double floorMs = median(floor.ms);
  std::printf(
      "  the do-nothing program (started the same way, exits at once): %.2f ms to its "
      "reaping, %.2f ms of CPU, ru_maxrss %.0f KiB, median of %zu\n\n",
      floorMs, median(floor.cpuMs), median(floor.maxRssKiB), floor.ms.size());

  row("figure", "document", "tildeshow", "less", "tildeshow / less", "least", "tildeshow / least",
      "note");
  // The separator goes through the same function as the rows, which keeps its number of cells
  // equal to theirs; a colon at the end aligns a column to the right.
  row("---", "---", "---:", "---:", "---:", "---:", "---:", "---");
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const Figures& t = figures[d][0];
    const Figures& l = figures[d][1];
    const std::string& doc = documents[d].name;
    compare("start to first complete frame (ms)", doc, median(t.starts), median(l.starts), 2,
            spread(t.starts, l.starts, 2));
    // Taking the same floor from both sides makes the ratio one of the programs' own work: 6 ms
    // against 4 ms is 1.50, but above a floor of 2 ms it is 2.00.
    compare("start to first frame above the do-nothing floor (ms)", doc, median(t.starts) - floorMs,
            median(l.starts) - floorMs, 2, "floor " + fmt(floorMs, 2) + " ms");
    compare("CPU from start to quit, user+sys (ms)", doc, median(t.startCpuMs),
            median(l.startCpuMs), 2, spread(t.startCpuMs, l.startCpuMs, 2));
    compare("peak resident memory at the first frame, VmHWM (KiB)", doc, median(t.startPeakKiB),
            median(l.startPeakKiB), 0);
    // One peak for the whole session, not a list of samples, so there is no median and no spread.
    compare("peak resident memory after every key, VmHWM (KiB)", doc,
            static_cast<double>(t.sessionPeakKiB), static_cast<double>(l.sessionPeakKiB), 0);
    // Walking a fixed list of names gives both programs the same order and shows a part missing
    // from the map as 0. The names must match the keys that Program::residentParts makes.
    auto parts = [](const Figures& f) {
      std::string s;
      for (const char* part : {"binary", "libraries", "heap", "stack", "other"}) {
        const auto at = f.residentParts.find(part);
        s += (s.empty() ? "" : ", ") + std::string(part) + " " +
             std::to_string(at == f.residentParts.end() ? 0 : at->second);
      }
      return s;
    };
    // Five numbers a side do not fit the figure columns, so they go into the note.
    row("resident at the first frame by what holds it (KiB)", doc, "", "", "", "", "",
        "tildeshow: " + parts(t) + "; less: " + parts(l));
    // These are single counts, not lists in a Moves, so the row is built here and not by bytesRow.
    row("first frame: bytes written", doc, std::to_string(t.fullRedrawBytes),
        std::to_string(l.fullRedrawBytes),
        ratio(static_cast<double>(t.fullRedrawBytes), static_cast<double>(l.fullRedrawBytes)),
        std::to_string(t.fullRedrawLeast),
        ratio(static_cast<double>(t.fullRedrawBytes), static_cast<double>(t.fullRedrawLeast)));
    // The tuples hold pointers, so the loop does not copy the sample lists.
    for (const auto& [name, tm, lm] :
         {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
          std::tuple{"End", &t.end, &l.end}}) {
      compare(std::string(name) + ": key to last byte (ms)", doc, median(tm->ms), median(lm->ms), 2,
              spread(tm->ms, lm->ms, 2));
      bytesRow(std::string(name) + ": bytes written", doc, *tm, *lm);
    }
    // The count in the note comes from tildeshow's samples.
    compare("Down: CPU per key (us)", doc, t.downCpuUs, l.downCpuUs, 0,
            "schedstat over the " + std::to_string(t.down.ms.size()) + " Downs");
    const Moves& t5 = t.pageDownTogether;
    const Moves& l5 = l.pageDownTogether;
    bytesRow("5 PgDn in one write: bytes written", doc, t5, l5);
    // Three counts that need not agree: writes are what the program asked of the kernel, reads are
    // how the output reached the benchmark, where one read can hold several writes, and frames are
    // the reads that changed the screen.
    counts("5 PgDn in one write: the program's writes", doc, t5.writes, l5.writes,
           "write calls; " + spread(t5.writes, l5.writes, 0) + "; reads with output " +
               countOf(median(t5.reads)) + " / " + countOf(median(l5.reads)) + ", frames seen " +
               countOf(median(t5.frames)) + " / " + countOf(median(l5.frames)));
    compare("5 PgDn in one write: key to last byte (ms)", doc, median(t5.ms), median(l5.ms), 2,
            spread(t5.ms, l5.ms, 2));
    compare("F (less: /), the prompt: key to last byte (ms)", doc, median(t.prompt.ms),
            median(l.prompt.ms), 2);
    const Moves& tt = t.typed;
    const Moves& lt = l.typed;
    counts("12 characters at the prompt in one write: the program's writes", doc, tt.writes,
           lt.writes, "write calls");
    // The main cells compare reads here; the frames are in the note alone.
    counts("12 characters at the prompt in one write: reads, frames seen", doc, tt.reads, lt.reads,
           "frames seen (reads after which the screen looked different) " +
               countOf(median(tt.frames)) + " / " + countOf(median(lt.frames)));
    bytesRow("12 characters at the prompt in one write: bytes", doc, tt, lt);
    compare("12 characters at the prompt in one write: key to last byte (ms)", doc, median(tt.ms),
            median(lt.ms), 2, spread(tt.ms, lt.ms, 2));
    compare("Enter: search to near the end: key to last byte (ms)", doc, median(t.search.ms),
            median(l.search.ms), 2);
    bytesRow("Enter: search: bytes written", doc, t.search, l.search);
    row("incremental frames vs a full repaint: cells differing", doc,
        std::to_string(t.repaintDiffers), std::to_string(l.repaintDiffers), "-", "", "",
        "after the Downs and PgDns; 0: the same screen");
    row("cursor keys sent", doc, t.applicationCursorKeys ? "ESC O B" : "ESC [ B",
        l.applicationCursorKeys ? "ESC O B" : "ESC [ B", "-", "", "",
        "ESC O after the program set application cursor keys");
    // A negative value leaves out both the waiting row and the auto-scroll rows for this document.
    if (t.waitCpuPercent >= 0) {
      compare("CPU over " + std::to_string(options.seconds) + " s waiting for a key (% of a core)",
              doc, t.waitCpuPercent, l.waitCpuPercent, 3);
      std::vector<double> latency, interval;
      std::vector<std::size_t> bytes;
      // The length of a tick in microseconds: 65536 counts at 1193182 a second, about 54925.
      const double tickUs = 65536.0 * 1e6 / 1193182.0;
      for (std::size_t i = 0; i < t.scrollBursts.size(); ++i) {
        const Burst& b = t.scrollBursts[i];
        // The tick that set off the step is found by going forward to the next one and back by one
        // length. For a burst 3000 us after a tick the next is about 51925 away, and 51925 - 54925
        // leads back to 3000 before the burst.
        const double prevTick =
            static_cast<double>(b.firstLocalUs + microsecondsToNextTick(b.firstLocalUs)) - tickUs;
        // Two clocks are joined here, each used only for differences of its own: local time from
        // the tick to the first byte, monotonic time from the first byte to the last. 3 ms and 0.4
        // ms make 3.4.
        latency.push_back((static_cast<double>(b.firstLocalUs) - prevTick) / 1000.0 +
                          (b.lastMs - b.firstMs));
        bytes.push_back(b.bytes);
        // The first burst has none before it, so there is one interval fewer than there are
        // bursts.
        if (i > 0) interval.push_back(b.firstMs - t.scrollBursts[i - 1].firstMs);
      }
      row("CPU over " + std::to_string(options.seconds) +
              " s of auto-scroll at step 1 (% of a core)",
          doc, fmt(t.scrollCpuPercent, 2), "n/a", "-", "", "", "less has no auto-scroll");
      // The expected number is the seconds times about 18.2 ticks: 91 in 5 s. Fewer steps seen
      // than that means that some were missed or ran together into one burst.
      row("auto-scroll: steps seen in " + std::to_string(options.seconds) + " s", doc,
          std::to_string(t.scrollBursts.size()), "n/a", "-", "", "",
          "one a tick is " + fmt(options.seconds * 1193182.0 / 65536.0, 0) + "; interval " +
              fmt(median(interval), 2) + " ms");
      // With no auto-scroll to set against it, less is represented by its Down key, here and in
      // the row of bytes below.
      row("auto-scroll: tick to last byte of step (ms)", doc, fmt(median(latency), 2),
          fmt(median(l.down.ms), 2), ratio(median(latency), median(l.down.ms)), "", "",
          "less: its Down");
      row("auto-scroll: bytes per step", doc, fmt(median(bytes), 0), fmt(median(l.down.bytes), 0),
          ratio(median(bytes), median(l.down.bytes)), "", "", "less: its Down");
    }
  }
  // tildeshow alone.
  const double baseKiB = median(authoring.baseKiB);
  row("`tildeshow --version`: ru_maxrss (KiB)", "-", fmt(baseKiB, 0), "n/a", "-", "", "",
      "the base of the rows below");
  // The first size is the base for the others, so the list must not be empty, and each later input
  // must differ from it in bytes, since the difference is a divisor.
  const auto& fixed = authoring.sized.front();
  // Taken by reference, because the base is recognised below by its address; a copy would never
  // match.
  for (const auto& s : authoring.sized) {
    const std::string size = fmt(static_cast<double>(s.inputBytes) / 1024.0, 1) + " KiB markup";
    for (const auto& [name, kib, base] : {std::tuple{"check", &s.checkKiB, &fixed.checkKiB},
                                          std::tuple{"make", &s.makeKiB, &fixed.makeKiB}}) {
      const double beyond = median(*kib) - median(*base);
      // The base is set against --version and the other sizes against the base. This also keeps
      // the base from being divided by its own difference of 0 bytes. For the others, 20 KiB more
      // for 10240 more bytes of input is 20 * 1024 / 10240 = 2.00x.
      row(std::string("`tildeshow ") + name + "`: ru_maxrss (KiB)", size, fmt(median(*kib), 0),
          "n/a", "-", "", "",
          &s == &fixed
              ? fmt(median(*kib) - baseKiB, 0) + " KiB beyond `--version`: the fixed base"
              : fmt(beyond, 0) + " KiB beyond the fixed base: " +
                    fmt(beyond * 1024.0 / static_cast<double>(s.inputBytes - fixed.inputBytes), 2) +
                    "x the input beyond the base's");
    }
  }
  // Starting the program costs the same in both runs, so taking off --version leaves about what
  // the making itself needs. The target at the end uses these same two values.
  const double mdMs = median(authoring.markdownMs) - median(authoring.baseMs);
  const double mdCpuMs = median(authoring.markdownCpuMs) - median(authoring.baseCpuMs);
  row("`tildeshow make` of the largest Markdown that fits (ms)",
      std::to_string(authoring.markdownBytes) + " bytes", fmt(median(authoring.markdownMs), 2),
      "n/a", "-", "", "",
      fmt(mdMs, 2) + " ms above `--version`'s " + fmt(median(authoring.baseMs), 2) + "; CPU " +
          fmt(median(authoring.markdownCpuMs), 2) + " ms, " + fmt(mdCpuMs, 2) +
          " above `--version`'s; " + spread(authoring.markdownMs, std::vector<double>{}, 2));

  // The targets, as a table of their own.
  auto target = [](const std::string& what, const std::string& doc, const std::string& figure,
                   bool met) {
    // Four cells, as in the heading printed just below; the verdict is decided by the caller from
    // unrounded values.
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), doc.c_str(), figure.c_str(), verdict(met));
  };
  // The blank line ends the table of figures; without it Markdown would take these lines for more
  // of its rows.
  std::printf("\n| target | document | figure | verdict |\n| --- | --- | --- | --- |\n");
  // Gathered while the targets are printed and written only after the last of them, since a line
  // of text in between would break the table.
  std::vector<std::string> notes;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const Figures& t = figures[d][0];
    const Figures& l = figures[d][1];
    const std::string& doc = documents[d].name;
    const double ts = median(t.starts), ls = median(l.starts);
    // Equal times meet the target. Two figures that look the same after rounding can still miss
    // it.
    target("start to first frame <= less's", doc, fmt(ts, 2) + " / " + fmt(ls, 2) + " ms",
           ts <= ls);
    // The allowance is a tenth more than less needs: with 2000 KiB for less, up to 2200 passes.
    const double tm = median(t.startPeakKiB), lm = median(l.startPeakKiB);
    target("peak memory at the first frame <= 1.1x less's", doc,
           fmt(tm, 0) + " / " + fmt(lm, 0) + " KiB (" + ratio(tm, lm) + "x)", tm <= 1.1 * lm);
    const auto tp = static_cast<double>(t.sessionPeakKiB);
    const auto lp = static_cast<double>(l.sessionPeakKiB);
    target("peak memory after every key <= 1.1x less's", doc,
           fmt(tp, 0) + " / " + fmt(lp, 0) + " KiB (" + ratio(tp, lp) + "x)", tp <= 1.1 * lp);
    // The least is that of tildeshow's own frames, so less has no part in this target.
    const Moves& t5 = t.pageDownTogether;
    const double b5 = median(t5.bytes), least5 = median(t5.least);
    target("5 PgDn in one write: bytes <= 1.1x the least", doc,
           fmt(b5, 0) + " / " + fmt(least5, 0) + " (" + ratio(b5, least5) + "x)",
           b5 <= 1.1 * least5);
    // It is the median that counts, so a few presses that took two writes do not miss the target
    // as long as more than half took one.
    target("5 PgDn in one write: in one write", doc, countOf(median(t5.writes)) + " writes",
           median(t5.writes) <= 1);
    // The verdict also needs a median of at most one frame, though the cell shows the writes
    // alone; one write can still arrive in several reads.
    target("12 characters in one write: one frame, one write", doc,
           countOf(median(t.typed.writes)) + " writes",
           median(t.typed.writes) <= 1 && median(t.typed.frames) <= 1);
    for (const auto& [name, tmv, lmv] :
         {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
          std::tuple{"End", &t.end, &l.end}}) {
      const double tb = median(tmv->bytes), lb = median(lmv->bytes), least = median(tmv->least);
      target(std::string(name) + ": bytes <= less's", doc, fmt(tb, 0) + " / " + fmt(lb, 0),
             tb <= lb);
      // Three decimals, because with two a ratio of 1.104 would read as 1.10 and yet be missed.
      target(std::string(name) + ": bytes within 10% of the least", doc,
             fmt(tb, 0) + " / " + fmt(least, 0) + " (" + fmt(tb / least, 3) + ")",
             tb <= 1.1 * least);
    }
    for (const auto& [name, tmv, lmv] :
         {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
          std::tuple{"End", &t.end, &l.end}, std::tuple{"F (less: /)", &t.prompt, &l.prompt},
          std::tuple{"12 characters", &t.typed, &l.typed},
          std::tuple{"Enter (search)", &t.search, &l.search},
          std::tuple{"5 PgDn", &t.pageDownTogether, &l.pageDownTogether}}) {
      // All the keys are judged by their medians, the ones without a spread in the first table
      // too.
      const double a = median(tmv->ms), b = median(lmv->ms);
      target(std::string(name) + ": key to frame <= less's", doc,
             fmt(a, 2) + " / " + fmt(b, 2) + " ms", a <= b);
    }
    // No tolerance here: a single differing cell means that the frames built up step by step left
    // a wrong screen.
    target("frames sent piecemeal equal a full repaint", doc,
           std::to_string(t.repaintDiffers) + " cells differ", t.repaintDiffers == 0);
    // The same condition as in the table of figures, so a target appears only where its figure
    // does.
    if (t.waitCpuPercent >= 0) {
      target("CPU waiting for a key < 1%", doc, fmt(t.waitCpuPercent, 3) + "%",
             t.waitCpuPercent < 1);
      // A negative share would pass a plain test for less than 1, so it is ruled out first and
      // counts as missed.
      target("CPU auto-scrolling at step 1 < 1%", doc, fmt(t.scrollCpuPercent, 2) + "%",
             t.scrollCpuPercent >= 0 && t.scrollCpuPercent < 1);
    }
    // Sequences the model could not interpret may have left its screen wrong, and the least bytes
    // and changed cells are found from that screen; each such sequence gets a note, for either
    // program.
    for (std::size_t side = 0; side < 2; ++side)
      for (const auto& [seq, count] : figures[d][side].unknown)
        notes.push_back(std::string(side == 0 ? "tildeshow" : "less") + " wrote " +
                        std::to_string(count) + " x " + seq + " on " + doc +
                        ", which the screen model does not know: its figures are not to be "
                        "trusted");
  }
  for (const auto& s : authoring.sized) {
    // The base would be compared with itself and divided by 0 bytes.
    if (&s == &fixed) continue;
    for (const auto& [name, kib, base] : {std::tuple{"check", &s.checkKiB, &fixed.checkKiB},
                                          std::tuple{"make", &s.makeKiB, &fixed.makeKiB}}) {
      // KiB are turned into bytes to match the input: 32 KiB more for 16384 more bytes is 2.00x,
      // which just meets the limit.
      const double x = (median(*kib) - median(*base)) * 1024.0 /
                       static_cast<double>(s.inputBytes - fixed.inputBytes);
      target(std::string(name) + ": memory beyond its fixed base <= 2x the input",
             std::to_string(s.inputBytes) + " bytes", fmt(x, 2) + "x", x <= 2);
    }
  }
  // Judged by elapsed time; the CPU time is printed beside it but has no part in the verdict.
  target("make of the largest Markdown that fits < 10 ms above `--version`",
         std::to_string(authoring.markdownBytes) + " bytes",
         fmt(mdMs, 2) + " ms (CPU " + fmt(mdCpuMs, 2) + " ms)", mdMs < 10);
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
}

}  // namespace tildeshow::bench
