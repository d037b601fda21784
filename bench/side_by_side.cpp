#include "side_by_side.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bench_text.h"
#include "least_bytes.h"

namespace tildeshow::bench {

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
      s.f.search.add(p.press(keys::enter));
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
    p.type(keys::ctrlS);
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

}  // namespace tildeshow::bench
