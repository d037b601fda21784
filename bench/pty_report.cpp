#include "pty_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "host/tick_clock.h"

namespace tildeshow::bench {

namespace {

template <typename T>
double median(std::vector<T> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? static_cast<double>(v[n / 2])
               : (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2;
}

std::string fmt(double v, int decimals = 1) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

void row(const std::string& what, const std::string& ts, const std::string& less,
         const std::string& ratio, const std::string& extra = "") {
  std::printf("| %-60s | %10s | %10s | %6s | %s\n", what.c_str(), ts.c_str(), less.c_str(),
              ratio.c_str(), extra.c_str());
}

void compare(const std::string& what, double ts, double less, int decimals,
             const std::string& extra = "") {
  row(what, fmt(ts, decimals), fmt(less, decimals), less > 0 ? fmt(ts / less, 2) : "-", extra);
}

}  // namespace

// t: tildeshow's figures, l: less's.
void printReport(const BenchRun& run, const Figures& t, const Figures& l) {
  std::printf(
      "pty_bench: %zu lines, %ld bytes of UTF-8 text, image %ld bytes; 80x25, "
      "TERM=xterm-256color\n",
      run.lines, run.textBytes, run.imageBytes);
  std::printf("each key: median of its repeats; a frame ends after %d ms without output\n\n",
              kQuietMs);
  row("figure", "tildeshow", "less", "ratio", "least (tildeshow frames) / tildeshow:least");
  std::printf("|%s|%s|%s|%s|%s\n", std::string(62, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(8, '-').c_str(),
              std::string(20, '-').c_str());
  compare("start to first complete frame (ms)", median(t.starts), median(l.starts), 2,
          "median of " + std::to_string(t.starts.size()) + " starts each");
  for (const auto& [name, tm, lm] :
       {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
        std::tuple{"End", &t.end, &l.end},
        std::tuple{"F (less: /), the prompt", &t.prompt, &l.prompt},
        std::tuple{"Enter: search to near the end", &t.search, &l.search}}) {
    compare(std::string(name) + ": key to last byte of frame (ms)", median(tm->ms), median(lm->ms),
            2);
  }
  for (const auto& [name, tm, lm] :
       {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
        std::tuple{"End", &t.end, &l.end}, std::tuple{"Enter: search", &t.search, &l.search}}) {
    const double tb = median(tm->bytes), tl = median(tm->least);
    compare(std::string(name) + ": bytes written", tb, median(lm->bytes), 0,
            fmt(tl, 0) + " / " + (tl > 0 ? fmt(tb / tl, 3) : "-") + "  (less's least " +
                fmt(median(lm->least), 0) + "; cells changed " + fmt(median(tm->changed), 0) +
                " / " + fmt(median(lm->changed), 0) + ")");
  }
  compare(
      "full redraw (first frame): bytes written", static_cast<double>(t.fullRedrawBytes),
      static_cast<double>(l.fullRedrawBytes), 0,
      fmt(static_cast<double>(t.fullRedrawLeast), 0) + " / " +
          fmt(static_cast<double>(t.fullRedrawBytes) / static_cast<double>(t.fullRedrawLeast), 3));
  compare("CPU over " + std::to_string(run.seconds) + " s waiting for a key (% of a core)",
          t.waitCpuPercent, l.waitCpuPercent, 2);
  {
    std::vector<double> latency, duration, interval;
    std::vector<std::size_t> bytes;
    const double tickUs = 65536.0 * 1e6 / 1193182.0;
    for (std::size_t i = 0; i < t.scrollBursts.size(); ++i) {
      const Burst& b = t.scrollBursts[i];
      const double prevTick =
          static_cast<double>(b.firstLocalUs + microsecondsToNextTick(b.firstLocalUs)) - tickUs;
      latency.push_back((static_cast<double>(b.firstLocalUs) - prevTick) / 1000.0 +
                        (b.lastMs - b.firstMs));
      duration.push_back(b.lastMs - b.firstMs);
      bytes.push_back(b.bytes);
      if (i > 0) interval.push_back(b.firstMs - t.scrollBursts[i - 1].firstMs);
    }
    row("CPU over " + std::to_string(run.seconds) + " s of auto-scroll at step 1 (% of a core)",
        fmt(t.scrollCpuPercent, 2), "n/a", "-", "less has no auto-scroll");
    row("auto-scroll: steps seen in " + std::to_string(run.seconds) + " s",
        std::to_string(t.scrollBursts.size()), "n/a", "-",
        "one a tick is " + fmt(run.seconds * 1193182.0 / 65536.0, 0));
    row("auto-scroll: tick to last byte of step (ms)", fmt(median(latency), 2),
        fmt(median(l.down.ms), 2),
        median(l.down.ms) > 0 ? fmt(median(latency) / median(l.down.ms), 2) : "-",
        "less: its Down");
    row("auto-scroll: bytes per step", fmt(median(bytes), 0), fmt(median(l.down.bytes), 0),
        fmt(median(bytes) / std::max(1.0, median(l.down.bytes)), 2), "less: its Down");
    row("auto-scroll: step interval (ms)", fmt(median(interval), 2), "n/a", "-",
        "a tick is 54.93 ms");
  }
  row("incremental frames vs a full repaint: cells differing", std::to_string(t.repaintDiffers),
      std::to_string(l.repaintDiffers), "-", "after the Down and PgDn presses; 0: the same screen");
  compare("peak memory, ru_maxrss (KiB)", static_cast<double>(t.peakKiB),
          static_cast<double>(l.peakKiB), 0);
  // The targets.
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  std::printf("\ntargets:\n");
  for (const auto& [name, tm, lm] :
       {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down}}) {
    const double tb = median(tm->bytes), lb = median(lm->bytes), least = median(tm->least);
    std::printf("  %s bytes %.0f <= less's %.0f: %s; within 10%% of the least %.0f (%.3f): %s\n",
                name, tb, lb, verdict(tb <= lb), least, tb / least, verdict(tb <= 1.1 * least));
  }
  for (const auto& [name, tm, lm] :
       {std::tuple{"PgDn", &t.pageDown, &l.pageDown}, std::tuple{"Down", &t.down, &l.down},
        std::tuple{"End", &t.end, &l.end}, std::tuple{"F (less: /)", &t.prompt, &l.prompt},
        std::tuple{"Enter (search)", &t.search, &l.search}}) {
    const double a = median(tm->ms), b = median(lm->ms);
    std::printf("  %s key to frame %.2f ms <= less's %.2f ms: %s\n", name, a, b, verdict(a <= b));
  }
  std::printf("  start to first frame %.2f ms <= less's %.2f ms: %s\n", median(t.starts),
              median(l.starts), verdict(median(t.starts) <= median(l.starts)));
  std::printf("  CPU waiting %.2f%% < 1%%: %s; CPU auto-scrolling at step 1 %.2f%% < 1%%: %s\n",
              t.waitCpuPercent, verdict(t.waitCpuPercent < 1), t.scrollCpuPercent,
              verdict(t.scrollCpuPercent >= 0 && t.scrollCpuPercent < 1));
  std::printf("  peak memory %ld KiB <= less's %ld KiB: %s\n", t.peakKiB, l.peakKiB,
              verdict(t.peakKiB <= l.peakKiB));
  std::printf("  frames sent piecemeal equal a full repaint: %s\n", verdict(t.repaintDiffers == 0));
  for (const auto* f : {&t, &l}) {
    for (const auto& [seq, count] : f->unknown)
      std::printf("note: %s wrote %d x %s, which the screen model does not know\n",
                  f == &t ? "tildeshow" : "less", count, seq.c_str());
  }
}

}  // namespace tildeshow::bench
