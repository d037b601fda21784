// The whole-program benchmark: tildeshow and less, each in a pseudo-terminal
// of 80x25 showing the same text, driven by keys as a person types them.
// For every figure it prints both programs and their ratio; for the moves it
// also counts, from the two frames, the least a terminal needs.
//
// usage: pty_bench TILDESHOW [--less PATH] [--seconds N] [--repeats N] [--starts N]

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench_text.h"
#include "host/tick_clock.h"
#include "screen_model.h"

using namespace tildeshow;
using namespace tildeshow::bench;

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// A frame is over when the program has written nothing for this long.
constexpr int kQuietMs = 150;

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The keys as xterm-256color's terminfo gives them (keypad transmit mode).
namespace keys {
const std::string down = "\x1bOB";
const std::string pageDown = "\x1b[6~";
const std::string end = "\x1bOF";
const std::string home = "\x1bOH";
const std::string insert = "\x1b[2~";
}  // namespace keys

struct Burst {
  double firstMs, lastMs;
  uint64_t firstLocalUs;
  std::size_t bytes;
};

std::string printable(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "\\e";
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

class Program {
 public:
  Program(std::string name, std::vector<std::string> argv)
      : name_(std::move(name)), argv_(std::move(argv)) {}

  const std::string& name() const { return name_; }
  const ScreenModel& screen() const { return screen_; }

  // Starts it; gives the time from the fork to the last byte of the first
  // frame that satisfies `complete`.
  double start(const std::function<bool(const ScreenModel&)>& complete, std::size_t& bytes) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    const double t0 = nowMs();
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (const char* v : {"LESS", "LESSOPEN", "LESSCLOSE", "COLORTERM", "NO_COLOR", "LESSKEY"})
        unsetenv(v);
      std::vector<char*> args;
      for (std::string& a : argv_) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    bytes = 0;
    double last = t0;
    const double limit = t0 + 10000;
    while (nowMs() < limit) {
      const auto got = settle(kQuietMs, 10000);
      bytes += got.bytes;
      if (got.bytes > 0) last = got.lastMs;
      if (got.bytes > 0 && complete(screen_)) return last - t0;
    }
    std::fprintf(stderr, "%s: no complete first frame\n", name_.c_str());
    return last - t0;
  }

  struct Settled {
    std::size_t bytes = 0;
    double lastMs = 0;
  };
  // Reads until the program has been quiet for quietMs.
  Settled settle(int quietMs, int limitMs, std::vector<Burst>* bursts = nullptr) {
    Settled s;
    const double limit = nowMs() + limitMs;
    for (;;) {
      const double now = nowMs();
      if (now >= limit) break;
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<double>(quietMs, limit - now)) + 1);
      if (r <= 0) break;
      char buffer[65536];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      const double at = nowMs();
      if (bursts != nullptr) {
        if (bursts->empty() || at - bursts->back().lastMs > 15) {
          bursts->push_back(Burst{at, at, localMicrosecondsSinceMidnight(), 0});
        }
        bursts->back().lastMs = at;
        bursts->back().bytes += static_cast<std::size_t>(n);
      }
      screen_.feed(buffer, static_cast<std::size_t>(n));
      if (dump_ != nullptr) dump_->append(buffer, static_cast<std::size_t>(n));
      s.bytes += static_cast<std::size_t>(n);
      s.lastMs = at;
    }
    return s;
  }

  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(fd_, TIOCSWINSZ, &size);
    settle(kQuietMs * 2, 5000);
  }

  void send(const std::string& bytes) {
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror("write");
    }
  }

  struct Press {
    double ms;  // key to the last byte of its frame
    std::size_t bytes;
    std::size_t least;
    int changed;
  };
  Press press(const std::string& key) {
    const ScreenModel before = screen_;
    std::string bytes;
    if (std::getenv("PTY_BENCH_DUMP") != nullptr) dump_ = &bytes;
    const double t0 = nowMs();
    send(key);
    const Settled s = settle(kQuietMs, 5000);
    if (dump_ != nullptr) {
      std::fprintf(stderr, "%s, key %s:\n", name_.c_str(), printable(key).c_str());
      std::fprintf(stderr, "  %s\n", printable(bytes).c_str());
      dump_ = nullptr;
    }
    return Press{s.bytes > 0 ? s.lastMs - t0 : 0, s.bytes, leastBytes(before, screen_),
                 changedCells(before, screen_)};
  }
  // Types keys without measuring them.
  void type(const std::string& key) {
    send(key);
    settle(kQuietMs, 5000);
  }

  // CPU seconds the program has used so far (user and system).
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stol(f);
      if (i == 15) stime = std::stol(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // Quits with the key and gives the peak resident memory in KiB.
  long quit(const std::string& key) {
    send(key);
    rusage usage{};
    int status = 0;
    const double limit = nowMs() + 5000;
    for (;;) {
      settle(20, 50);
      const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) break;
      if (nowMs() > limit) {
        std::fprintf(stderr, "%s did not quit; killed\n", name_.c_str());
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, &usage);
        break;
      }
    }
    close(fd_);
    return usage.ru_maxrss;
  }

 private:
  std::string name_;
  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  int fd_ = -1;
  ScreenModel screen_{kRows, kColumns};

 public:
  std::string* dump_ = nullptr;  // where the bytes read also go, when set
};

template <typename T>
double median(std::vector<T> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? static_cast<double>(v[n / 2])
               : (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2;
}

struct Moves {
  std::vector<double> ms;
  std::vector<std::size_t> bytes, least;
  std::vector<int> changed;
  void add(const Program::Press& p) {
    ms.push_back(p.ms);
    bytes.push_back(p.bytes);
    least.push_back(p.least);
    changed.push_back(p.changed);
  }
};

struct Figures {
  double startMs = 0;
  std::size_t fullRedrawBytes = 0;
  std::size_t fullRedrawLeast = 0;
  Moves down, pageDown, end, prompt, search;
  double waitCpuPercent = 0;
  double scrollCpuPercent = -1;
  std::vector<Burst> scrollBursts;
  long peakKiB = 0;
  std::vector<double> starts;
  int repaintDiffers = -1;  // cells where the incremental frames and a full repaint differ
  std::map<std::string, int> unknown;
};

struct Driver {
  std::string findKey;  // opens the search prompt
  std::string home;     // back to the first line
  std::string quit;
  bool autoScroll = false;  // Ctrl+S then three Ins
};

struct Side {
  std::string name;
  std::vector<std::string> argv;
  Driver d;
  int firstRow;  // where the text's first line shows
  Figures f;
};

// Both programs, step by step in turn, so that both see the same load.
void measure(std::vector<Side>& sides, const std::string& firstLine, int repeats, int seconds,
             int starts) {
  auto complete = [&](int firstRow) {
    return [&, firstRow](const ScreenModel& s) {
      return s.rowText(firstRow).find(firstLine) != std::string::npos;
    };
  };
  // Start-up, a few times each.
  for (int k = 0; k < starts; ++k) {
    for (Side& side : sides) {
      Program p(side.name, side.argv);
      std::size_t bytes = 0;
      side.f.starts.push_back(p.start(complete(side.firstRow), bytes));
      p.quit(side.d.quit);
    }
  }
  std::vector<std::unique_ptr<Program>> programs;
  const ScreenModel blank(kRows, kColumns);
  for (Side& side : sides) {
    programs.push_back(std::make_unique<Program>(side.name, side.argv));
    side.f.startMs = programs.back()->start(complete(side.firstRow), side.f.fullRedrawBytes);
    side.f.starts.push_back(side.f.startMs);
    side.f.fullRedrawLeast = leastBytes(blank, programs.back()->screen());
  }
  auto each = [&](const std::function<void(Program&, Side&)>& step) {
    for (std::size_t i = 0; i < sides.size(); ++i) step(*programs[i], sides[i]);
  };
  for (int i = 0; i < repeats * 2; ++i)
    each([](Program& p, Side& s) { s.f.down.add(p.press(keys::down)); });
  for (int i = 0; i < repeats; ++i)
    each([](Program& p, Side& s) { s.f.pageDown.add(p.press(keys::pageDown)); });
  // The frames sent so far against a full repaint of the same view (a
  // resize makes both programs paint everything again).
  each([](Program& p, Side& s) {
    const ScreenModel incremental = p.screen();
    p.resize(kRows, kColumns + 1);
    p.resize(kRows, kColumns);
    s.f.repaintDiffers = changedCells(incremental, p.screen());
  });
  for (int i = 0; i < repeats; ++i) {
    each([](Program& p, Side& s) {
      p.type(s.d.home);
      s.f.end.add(p.press(keys::end));
    });
  }
  for (int i = 0; i < repeats; ++i) {
    each([](Program& p, Side& s) {
      p.type(s.d.home);
      s.f.prompt.add(p.press(s.d.findKey));
      p.type(kRareWord);
      s.f.search.add(p.press("\r"));
    });
  }
  each([](Program& p, Side& s) { p.type(s.d.home); });

  // Waiting for a key, both at once.
  std::vector<double> cpu0;
  each([&](Program& p, Side&) { cpu0.push_back(p.cpuSeconds()); });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (std::size_t i = 0; i < sides.size(); ++i) {
    sides[i].f.waitCpuPercent = (programs[i]->cpuSeconds() - cpu0[i]) * 100.0 / seconds;
    programs[i]->settle(20, 100);
  }

  each([&](Program& p, Side& s) {
    if (!s.d.autoScroll) return;
    p.type("\x13");
    for (int i = 0; i < 3; ++i) p.type(keys::insert);
    const double cpu1 = p.cpuSeconds();
    p.settle(seconds * 1000 + 100, seconds * 1000, &s.f.scrollBursts);
    s.f.scrollCpuPercent = (p.cpuSeconds() - cpu1) * 100.0 / seconds;
    p.type(keys::home);  // stops the run and goes back to the top
  });
  each([](Program& p, Side& s) {
    s.f.unknown = p.screen().unknown();
    s.f.peakKiB = p.quit(s.d.quit);
  });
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

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: pty_bench TILDESHOW [--less PATH] [--seconds N] [--repeats N] [--starts N]\n");
    return 2;
  }
  std::string tildeshow = argv[1];
  std::string less = "/usr/bin/less";
  int seconds = 10;
  int repeats = 20;
  int starts = 5;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--less")
      less = argv[i + 1];
    else if (opt == "--seconds")
      seconds = std::atoi(argv[i + 1]);
    else if (opt == "--repeats")
      repeats = std::atoi(argv[i + 1]);
    else if (opt == "--starts")
      starts = std::atoi(argv[i + 1]);
  }
  char dirTemplate[] = "/tmp/tildeshow-bench.XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) return 1;
  const std::string textPath = std::string(dir) + "/document.txt";
  const std::string imagePath = std::string(dir) + "/document.exe";
  const std::vector<std::string> lines = plainLines(59500);
  if (!writeFile(textPath, joined(lines))) return 1;
  const std::string make =
      "'" + tildeshow + "' make -t 'The benchmark text' -o '" + imagePath + "' '" + textPath + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "pty_bench: %s failed\n", make.c_str());
    return 1;
  }
  struct stat st {};
  stat(textPath.c_str(), &st);
  const long textBytes = st.st_size;
  stat(imagePath.c_str(), &st);
  const long imageBytes = st.st_size;

  const std::string firstWords = lines[0].substr(0, 30);
  std::vector<Side> sides = {
      {"tildeshow",
       {tildeshow, "--commands", "deny", imagePath},
       Driver{"F", keys::home, "\x1b", true},
       1,
       {}},
      {"less", {less, textPath}, Driver{"/", "g", "q", false}, 0, {}},
  };
  measure(sides, firstWords, repeats, seconds, starts);
  const Figures& t = sides[0].f;
  const Figures& l = sides[1].f;

  std::printf(
      "pty_bench: %zu lines, %ld bytes of UTF-8 text, image %ld bytes; 80x25, "
      "TERM=xterm-256color\n",
      lines.size(), textBytes, imageBytes);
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
  compare("CPU over " + std::to_string(seconds) + " s waiting for a key (% of a core)",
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
    row("CPU over " + std::to_string(seconds) + " s of auto-scroll at step 1 (% of a core)",
        fmt(t.scrollCpuPercent, 2), "n/a", "-", "less has no auto-scroll");
    row("auto-scroll: steps seen in " + std::to_string(seconds) + " s",
        std::to_string(t.scrollBursts.size()), "n/a", "-",
        "one a tick is " + fmt(seconds * 1193182.0 / 65536.0, 0));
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
  std::string cleanup = std::string("rm -rf '") + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
