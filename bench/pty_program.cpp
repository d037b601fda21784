#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/tick_clock.h"
#include "least_bytes.h"
#include "platform/text_bytes.h"

namespace tildeshow::bench {

namespace {
// Reads further apart than this start a new burst.
constexpr double kBurstGapMs = 15;
}  // namespace

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string printable(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == bytes::kEsc) {
      s += "\\e";
    } else if (c < bytes::kSpace) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

namespace {

// Forks a child in a new 80x25 pseudo-terminal, in the environment every
// program of the benchmark gets, and runs argv in it.
pid_t forkAndRun(std::vector<std::string> argv, int& fd) {
  winsize size{};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* v : {"LESS", "LESSOPEN", "LESSCLOSE", "COLORTERM", "NO_COLOR", "LESSKEY"})
      unsetenv(v);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

double cpuMsOf(const rusage& usage) {
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

Exited runToExit(const std::vector<std::string>& argv) {
  int fd = -1;
  const double t0 = nowMs();
  const pid_t pid = forkAndRun(argv, fd);
  rusage usage{};
  int status = 0;
  char buffer[65536];
  // Its output is read as it comes, so that it never waits on a full
  // terminal; the end of its output (EIO once the child is gone) or a
  // limit ends the reading.
  const double limit = t0 + 10000;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && ::read(fd, buffer, sizeof buffer) > 0) continue;
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    if (nowMs() > limit) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      status = -1;
      break;
    }
    if (p.revents & (POLLHUP | POLLERR)) {
      wait4(pid, &status, 0, &usage);
      break;
    }
  }
  const double ms = nowMs() - t0;
  close(fd);
  const int code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return Exited{ms, cpuMsOf(usage), usage.ru_maxrss, code};
}

double Program::start(const std::function<bool(const ScreenModel&)>& complete, std::size_t& bytes) {
  const double t0 = nowMs();
  pid_ = forkAndRun(argv_, fd_);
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

Program::Settled Program::settle(int quietMs, int limitMs, std::vector<Burst>* bursts,
                                 ScreenModel* shown) {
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
      if (bursts->empty() || at - bursts->back().lastMs > kBurstGapMs) {
        bursts->push_back(Burst{at, at, localMicrosecondsSinceMidnight(), 0});
      }
      bursts->back().lastMs = at;
      bursts->back().bytes += static_cast<std::size_t>(n);
    }
    screen_.feed(buffer, static_cast<std::size_t>(n));
    if (dump_ != nullptr) dump_->append(buffer, static_cast<std::size_t>(n));
    ++s.reads;
    if (shown != nullptr && changedCells(*shown, screen_) > 0) {
      ++s.frames;
      *shown = screen_;
    }
    s.bytes += static_cast<std::size_t>(n);
    s.lastMs = at;
  }
  return s;
}

void Program::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(fd_, TIOCSWINSZ, &size);
  settle(kQuietMs * 2, 5000);
}

void Program::send(const std::string& bytes) {
  if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
  }
}

Program::Press Program::press(const std::string& key) {
  const ScreenModel before = screen_;
  std::string bytes;
  if (std::getenv("PTY_BENCH_DUMP") != nullptr) dump_ = &bytes;
  ScreenModel shown = before;
  const long writes0 = writeCalls();
  const double t0 = nowMs();
  send(key);
  const Settled s = settle(kQuietMs, 5000, nullptr, &shown);
  const long writes = writeCalls() - writes0;
  if (dump_ != nullptr) {
    std::fprintf(stderr, "%s, key %s:\n", name_.c_str(), printable(key).c_str());
    std::fprintf(stderr, "  %s\n", printable(bytes).c_str());
    dump_ = nullptr;
  }
  return Press{s.bytes > 0 ? s.lastMs - t0 : 0,
               s.bytes,
               leastBytes(before, screen_),
               changedCells(before, screen_),
               static_cast<int>(writes),
               s.reads,
               s.frames};
}

void Program::type(const std::string& key) {
  send(key);
  settle(kQuietMs, 5000);
}

double Program::cpuSeconds() const {
  // schedstat's first field is the time on a CPU in nanoseconds; stat's
  // utime and stime are in clock ticks, too coarse for a key's cost.
  std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = -1;
  if (schedstat >> ns) return static_cast<double>(ns) / 1e9;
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

long Program::peakResidentKiB() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

long Program::writeCalls() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("syscw:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

long Program::sleeps() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

std::map<std::string, long> Program::residentParts() const {
  std::map<std::string, long> parts;
  char own[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid_) + "/exe").c_str(), own, sizeof own);
  const std::string binary = n > 0 ? std::string(own, static_cast<std::size_t>(n)) : "";
  std::ifstream in("/proc/" + std::to_string(pid_) + "/smaps");
  std::string part = "other";
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "Rss:") {
      long kib = 0;
      fields >> kib;
      parts[part] += kib;
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      // A mapping's first line: address, permissions, offset, device, inode, path.
      std::string skip, path;
      fields >> skip >> skip >> skip >> skip >> path;
      part = path == "[heap]"                        ? "heap"
             : path == "[stack]"                     ? "stack"
             : path == binary                        ? "binary"
             : path.find(".so") != std::string::npos ? "libraries"
                                                     : "other";
    }
  }
  return parts;
}

Exited Program::quit(const std::string& key, int limitMs) {
  const double t0 = nowMs();
  send(key);
  rusage usage{};
  int status = 0;
  const double limit = nowMs() + limitMs;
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
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return Exited{nowMs() - t0, cpuMsOf(usage), usage.ru_maxrss, code};
}

}  // namespace tildeshow::bench
