#pragma once
// One program in a pseudo-terminal of 80x25 with TERM=xterm-256color: started,
// typed at, timed and quit, its output fed to a terminal model as it comes.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/text_screen.h"
#include "screen_model.h"

namespace tildeshow::bench {

// A frame is over when the program has written nothing for this long.
inline constexpr int kQuietMs = 100;

// Milliseconds on the monotonic clock.
double nowMs();

// Output that came in reads no more than 15 ms apart: one step of an
// auto-scroll, with the local time of its first byte.
struct Burst {
  double firstMs, lastMs;
  uint64_t firstLocalUs;
  std::size_t bytes;
};

// Bytes as C escapes, for a dump of what a key made the program write.
std::string printable(const std::string& bytes);

// A program run to its end in a pseudo-terminal of its own, its output read
// and dropped.
struct Exited {
  double ms;       // from the fork to its reaping
  double cpuMs;    // user and system time (wait4)
  long maxRssKiB;  // ru_maxrss
  int status;      // the exit status, or -1 when it did not exit by itself
};
Exited runToExit(const std::vector<std::string>& argv);

class Program {
 public:
  Program(std::string name, std::vector<std::string> argv)
      : name_(std::move(name)), argv_(std::move(argv)) {}

  const std::string& name() const { return name_; }
  const ScreenModel& screen() const { return screen_; }

  // Starts it; gives the time from the fork to the last byte of the first
  // frame that satisfies `complete`.
  double start(const std::function<bool(const ScreenModel&)>& complete, std::size_t& bytes);

  struct Settled {
    std::size_t bytes = 0;
    double lastMs = 0;
    int reads = 0;   // read() calls that returned output
    int frames = 0;  // reads after which the screen looked different
  };
  // Reads until the program has been quiet for quietMs. Given `shown`, the
  // screen before, it counts the reads after which the screen looked
  // different from the last one counted.
  Settled settle(int quietMs, int limitMs, std::vector<Burst>* bursts = nullptr,
                 ScreenModel* shown = nullptr);

  void resize(int rows, int columns);
  void send(const std::string& bytes);

  struct Press {
    double ms;  // key to the last byte of its frame
    std::size_t bytes;
    std::size_t least;
    int changed;
    int writes;  // write calls the program made (syscw of /proc/PID/io)
    int reads, frames;
  };
  // Types the key and measures its frame. With PTY_BENCH_DUMP set, the
  // bytes the key made the program write go to stderr.
  Press press(const std::string& key);
  // Types keys without measuring them.
  void type(const std::string& key);

  // CPU seconds the program has used so far, to the nanosecond where the
  // kernel keeps scheduler statistics (user and system time together).
  double cpuSeconds() const;
  // The peak of its resident set so far (VmHWM), in KiB.
  long peakResidentKiB() const;
  // Its write calls so far, of any kind and to any file.
  long writeCalls() const;
  // The times so far it gave up the processor to wait (voluntary context
  // switches): each sleep it woke from.
  long sleeps() const;
  // Its resident set now, in KiB, by what holds it: "heap", "stack",
  // "binary" (its own file), "libraries" (shared objects) and "other".
  std::map<std::string, long> residentParts() const;

  // Quits with the key and gives what wait4 says of it; killed when it has
  // not ended within limitMs.
  Exited quit(const std::string& key, int limitMs = 5000);

 private:
  std::string name_;
  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  int fd_ = -1;
  ScreenModel screen_{kScreenRows, kScreenColumns};
  std::string* dump_ = nullptr;  // where the bytes read also go, when set
};

}  // namespace tildeshow::bench
