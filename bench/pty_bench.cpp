// The whole-program benchmark: tildeshow and less, each in a pseudo-terminal
// of 80x25 showing the same text, driven by keys as a person types them.
// For every figure it prints both programs and their ratio; for the moves it
// also counts, from the two frames, the least a terminal needs.
//
// usage: pty_bench TILDESHOW [--less PATH] [--seconds N] [--repeats N] [--starts N]

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_text.h"
#include "pty_report.h"
#include "side_by_side.h"

using namespace tildeshow::bench;

namespace {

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
       Driver{"F", keys::home, keys::esc, true},
       1,
       {}},
      {"less", {less, textPath}, Driver{"/", "g", "q", false}, 0, {}},
  };
  measure(sides, firstWords, repeats, seconds, starts);
  printReport({lines.size(), textBytes, imageBytes, seconds}, sides[0].f, sides[1].f);
  std::string cleanup = std::string("rm -rf '") + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
