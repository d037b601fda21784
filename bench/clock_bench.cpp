// The image's own 8086 viewer on the test PC's clock: the clocks a 4.77 MHz
// 8088 with a colour adapter spends on PgDn, Down and a full redraw (Home on
// the first page), in BIOS and direct mode, on a page of 23 lines of 69
// cells, each against its floor: one cell per horizontal retrace with the
// vertical blank lost (200 cells a frame), and the window's BIOS scroll or
// clear as the model charges it. The model is tests/machine's
// (clock_8088.h, cga_beam.h); the table is Markdown for docs/performance.md.

#include <cstdio>
#include <string>
#include <vector>

#include "image/image_layout.h"
#include "image/image_writer.h"
#include "machine/cga_beam.h"
#include "machine/clock_8088.h"
#include "machine/pc8086.h"
#include "platform/scan_codes.h"
#include "support/test_host.h"

using namespace tildeshow;

namespace {

constexpr int kLineCells = 69;
constexpr int kLines = 450;
constexpr int kPresses = 16;  // of each key, one after another
constexpr double kClocksPerCell =
    static_cast<double>(cga::kClocksPerFrame) / cga::kDrawnLines;  // 398.24

struct Key {
  const char* name;
  KeyEvent event;
  int cells;  // what it draws
};

// The bars, and the lines of the page or the line scrolled in.
constexpr int kBarCells = 2 * kScreenColumns;
const Key kKeys[] = {
    {"PgDn", eventOf(PcKey::pgDn), kBarCells + layout::kWindowRows* kLineCells},
    {"Down", eventOf(PcKey::down), kScreenColumns + kLineCells},
    {"full redraw", eventOf(PcKey::home), kBarCells + layout::kWindowRows* kLineCells},
};

std::vector<uint8_t> document() {
  ImageSource source;
  for (int i = 0; i < kLines; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "line %04d ", i);
    std::string line = number;
    for (char c = 'a'; line.size() < kLineCells; c = c == 'z' ? 'a' : static_cast<char>(c + 1))
      line.push_back(c);
    source.text.insert(source.text.end(), line.begin(), line.end());
    source.text.push_back('\r');
    source.text.push_back('\n');
  }
  const std::string title = "Clock bench";
  source.title.assign(title.begin(), title.end());
  ImageBuild build = buildImage(source);
  if (build.bytes.empty()) {
    std::fprintf(stderr, "clock_bench: the writer refused the document: %s\n", build.error.c_str());
    std::exit(2);
  }
  return std::move(build.bytes);
}

struct Mean {
  double clocks = 0;
  double scrollClocks = 0;  // the window's BIOS scroll or clear
  double snowStores = 0;    // stores while the beam drew
};

// Runs the viewer through the presses of every key, in one mode, and gives
// each key's mean.
std::vector<Mean> measure(const std::vector<uint8_t>& image, bool direct) {
  test::TestHost host;
  if (direct) host.later.push_back({'s', kLetterScanCodes['s' - 'a']});  // direct video on
  for (const Key& key : kKeys)
    for (int i = 0; i < kPresses; ++i) host.later.push_back(key.event);
  host.later.push_back(eventOf(PcKey::esc));
  PcMachine pc(host, {.videoMode = kModeText80Colour});
  Pc8086 m(pc);
  struct Sample {
    uint64_t clocks, scrollClocks, snowStores;
  };
  std::vector<Sample> samples;
  host.onKeyRead = [&](const PcMachine&) {
    samples.push_back(
        {m.clocks(), m.serviceClocks(0x10, 0x06) + m.serviceClocks(0x10, 0x07), m.snowStores()});
  };
  m.load(image);
  m.run();
  std::vector<Mean> means;
  std::size_t at = direct ? 1 : 0;  // the key read that gets the first press
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    Mean mean;
    for (int i = 0; i < kPresses; ++i, ++at) {
      mean.clocks += static_cast<double>(samples.at(at + 1).clocks - samples.at(at).clocks);
      mean.scrollClocks +=
          static_cast<double>(samples.at(at + 1).scrollClocks - samples.at(at).scrollClocks);
      mean.snowStores +=
          static_cast<double>(samples.at(at + 1).snowStores - samples.at(at).snowStores);
    }
    mean.clocks /= kPresses;
    mean.scrollClocks /= kPresses;
    mean.snowStores /= kPresses;
    means.push_back(mean);
  }
  return means;
}

double milliseconds(double clocks) {
  return clocks * 1000.0 / i8088::kClocksPerSecond;
}

}  // namespace

int main() {
  const std::vector<uint8_t> image = document();
  std::printf(
      "The 8086 viewer on the test PC: a 4.77 MHz 8088 and a colour adapter (mode 3), a page of "
      "%d lines of %d cells, the mean of %d presses of each key. Floor: %.2f clocks a cell (one "
      "cell per horizontal retrace, the vertical blank lost) and the window's BIOS scroll as "
      "charged. Snow: the cells stored while the beam drew.\n\n",
      layout::kWindowRows, kLineCells, kPresses, kClocksPerCell);
  std::printf("| Key | Mode | Cells | Clocks | ms | Floor clocks | Floor ms | Ratio | Snow |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const bool direct : {false, true}) {
    const std::vector<Mean> means = measure(image, direct);
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
      const Mean& mean = means[k];
      const double floor = kKeys[k].cells * kClocksPerCell + mean.scrollClocks;
      std::printf("| %s | %s | %d | %.0f | %.1f | %.0f | %.1f | %.2f | %.0f |\n", kKeys[k].name,
                  direct ? "direct" : "BIOS", kKeys[k].cells, mean.clocks,
                  milliseconds(mean.clocks), floor, milliseconds(floor), mean.clocks / floor,
                  mean.snowStores);
    }
  }
  return 0;
}
