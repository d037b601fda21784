// Peak memory of `tildeshow check` and `tildeshow make` over the size of
// their input: each runs on text and Markdown sources of several sizes up
// to the largest a source may be, and its peak resident set (the kernel's
// high-water mark, from wait4) is set against that of `tildeshow --version`,
// the program's fixed base. A line fitted through the sizes gives what each
// byte of input costs (the slope) apart from what every run costs.
//
//   build-bench/bench/authoring_memory build-bench/tildeshow [--runs N]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/source_text.h"
#include "authoring_corpus.h"

using namespace tildeshow;
using namespace tildeshow::bench;

namespace {

// The peak resident set of one run, in KiB; its output goes nowhere.
long peakKiB(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 2) {
    std::fprintf(stderr, "%s did not run (status %d)\n", args[0].c_str(), status);
    std::exit(2);
  }
  return usage.ru_maxrss;
}

long medianKiB(const std::vector<std::string>& args, int runs) {
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) peaks.push_back(peakKiB(args));
  std::sort(peaks.begin(), peaks.end());
  return peaks[peaks.size() / 2];
}

struct Point {
  double inputKiB;
  double beyondBaseKiB;
};

// The least-squares line through the points: slope and intercept.
std::pair<double, double> fit(const std::vector<Point>& points) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Point& p : points) {
    n += 1;
    sx += p.inputKiB;
    sy += p.beyondBaseKiB;
    sxx += p.inputKiB * p.inputKiB;
    sxy += p.inputKiB * p.beyondBaseKiB;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {slope, (sy - slope * sx) / n};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TILDESHOW [--runs N]\n", argv[0]);
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]).string();
  int runs = 5;
  if (argc >= 4 && std::string(argv[2]) == "--runs") runs = std::max(1, std::atoi(argv[3]));

  char folder[] = "/tmp/authoring_memory.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string dir = folder;
  const long base = medianKiB({program, "--version"}, runs);
  std::printf("peak resident set, median of %d runs; base (tildeshow --version): %ld KiB\n", runs,
              base);
  std::printf("%-8s %-6s %10s %10s %12s %8s\n", "source", "run", "input KiB", "peak KiB",
              "beyond base", "ratio");

  struct Kind {
    const char* name;
    const char* file;
    std::string (*section)(AuthoringWalk&, int);
  };
  const Kind kinds[] = {{"text", "source.txt", textSection},
                        {"markdown", "source.md", plainProseSection}};
  for (const Kind& kind : kinds) {
    for (const char* command : {"check", "make"}) {
      std::vector<Point> points;
      for (const size_t eighths : {1, 2, 4, 8}) {
        const std::string source = sourceOf(kind.section, kLargestSourceBytes * eighths / 8);
        const std::string path = dir + "/" + kind.file;
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
          std::fwrite(source.data(), 1, source.size(), out);
          std::fclose(out);
        }
        std::vector<std::string> args = {program, command, path};
        if (std::string(command) == "make") args.insert(args.end(), {"-o", dir + "/made.exe"});
        const long peak = medianKiB(args, runs);
        const double inputKiB = static_cast<double>(source.size()) / 1024;
        const double beyond = static_cast<double>(peak - base);
        points.push_back({inputKiB, beyond});
        std::printf("%-8s %-6s %10.1f %10ld %12.0f %8.2f\n", kind.name, command, inputKiB, peak,
                    beyond, beyond / inputKiB);
      }
      const auto [slope, intercept] = fit(points);
      std::printf("%-8s %-6s slope %.2f KiB per KiB of input, %+.0f KiB at none\n", kind.name,
                  command, slope, intercept);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
