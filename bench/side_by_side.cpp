#include "side_by_side.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bench_text.h"
#include "least_bytes.h"

namespace tildeshow::bench {

namespace {

std::vector<std::string> argvOf(const Side& side, const Document& doc) {
  std::vector<std::string> argv = side.argv;
  argv.push_back(side.showsImage ? doc.imagePath : doc.shownPath);
  return argv;
}

// One document, every side.
void measureDocument(const std::vector<Side>& sides, const Document& doc,
                     const std::vector<std::string>& floorArgv, const RunOptions& options,
                     Floor& floor, std::vector<Figures>& figures) {
  auto complete = [&](int firstRow) {
    return [&, firstRow](const ScreenModel& s) {
      return s.rowText(firstRow).find(doc.firstWords) != std::string::npos;
    };
  };
  // Start-up: each side shows its first frame and quits at once; the
  // do-nothing program is started the same way between them.
  for (int k = 0; k < options.starts; ++k) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      Program p(sides[i].name, argvOf(sides[i], doc));
      std::size_t bytes = 0;
      figures[i].starts.push_back(p.start(complete(sides[i].firstRow), bytes));
      figures[i].startPeakKiB.push_back(p.peakResidentKiB());
      figures[i].startCpuMs.push_back(p.quit(sides[i].d.quit).cpuMs);
    }
    const Exited e = runToExit(floorArgv);
    floor.ms.push_back(e.ms);
    floor.cpuMs.push_back(e.cpuMs);
    floor.maxRssKiB.push_back(e.maxRssKiB);
  }
  std::vector<std::unique_ptr<Program>> programs;
  const ScreenModel blank(kScreenRows, kScreenColumns);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    programs.push_back(std::make_unique<Program>(sides[i].name, argvOf(sides[i], doc)));
    programs.back()->start(complete(sides[i].firstRow), figures[i].fullRedrawBytes);
    figures[i].fullRedrawLeast = leastBytes(blank, programs.back()->screen());
    figures[i].applicationCursorKeys = programs.back()->screen().applicationCursorKeys();
    figures[i].residentParts = programs.back()->residentParts();
  }
  auto each = [&](const std::function<void(Program&, const Side&, Figures&)>& step) {
    for (std::size_t i = 0; i < sides.size(); ++i) step(*programs[i], sides[i], figures[i]);
  };
  std::vector<double> cpu0;
  each([&](Program& p, const Side&, Figures&) { cpu0.push_back(p.cpuSeconds()); });
  const int downs = options.repeats * 2;
  for (int i = 0; i < downs; ++i)
    each([](Program& p, const Side&, Figures& f) {
      f.down.add(p.press(keys::cursor(p.screen(), 'B')));
    });
  for (std::size_t i = 0; i < sides.size(); ++i)
    figures[i].downCpuUs = (programs[i]->cpuSeconds() - cpu0[i]) * 1e6 / downs;
  for (int i = 0; i < options.repeats; ++i)
    each([](Program& p, const Side&, Figures& f) { f.pageDown.add(p.press(keys::pageDown)); });
  // The frames sent so far against a full repaint of the same view (a
  // resize makes both programs paint everything again).
  each([](Program& p, const Side&, Figures& f) {
    const ScreenModel incremental = p.screen();
    p.resize(kScreenRows, kScreenColumns + 1);
    p.resize(kScreenRows, kScreenColumns);
    f.repaintDiffers = changedCells(incremental, p.screen());
  });
  for (int i = 0; i < options.repeats; ++i) {
    each([](Program& p, const Side& s, Figures& f) {
      p.type(s.d.home(p));
      f.end.add(p.press(keys::cursor(p.screen(), 'F')));
    });
  }
  // Keys that arrive together: five PgDn in one write.
  for (int i = 0; i < options.repeats; ++i) {
    each([](Program& p, const Side& s, Figures& f) {
      p.type(s.d.home(p));
      std::string five;
      for (int k = 0; k < 5; ++k) five += keys::pageDown;
      f.pageDownTogether.add(p.press(five));
    });
  }
  // The prompt, the word typed at it in one write, and the search.
  for (int i = 0; i < options.repeats; ++i) {
    each([](Program& p, const Side& s, Figures& f) {
      p.type(s.d.home(p));
      f.prompt.add(p.press(s.d.findKey));
      f.typed.add(p.press(kRareWord));
      f.search.add(p.press(keys::enter));
    });
  }
  each([](Program& p, const Side& s, Figures&) { p.type(s.d.home(p)); });

  if (doc.idleAndAutoScroll) {
    // Waiting for a key, both at once.
    std::vector<double> cpu1;
    each([&](Program& p, const Side&, Figures&) { cpu1.push_back(p.cpuSeconds()); });
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    for (std::size_t i = 0; i < sides.size(); ++i) {
      figures[i].waitCpuPercent = (programs[i]->cpuSeconds() - cpu1[i]) * 100.0 / options.seconds;
      programs[i]->settle(20, 100);
    }
    each([&](Program& p, const Side& s, Figures& f) {
      if (!s.d.autoScroll) return;
      p.type(keys::ctrlS);
      for (int i = 0; i < 3; ++i) p.type(keys::insert);
      const double cpu2 = p.cpuSeconds();
      p.settle(options.seconds * 1000 + 100, options.seconds * 1000, &f.scrollBursts);
      f.scrollCpuPercent = (p.cpuSeconds() - cpu2) * 100.0 / options.seconds;
      p.type(s.d.home(p));  // stops the run and goes back to the top
    });
  }
  each([](Program& p, const Side& s, Figures& f) {
    f.unknown = p.screen().unknown();
    f.sessionPeakKiB = p.peakResidentKiB();
    p.quit(s.d.quit);
  });
}

}  // namespace

void measure(const std::vector<Side>& sides, const std::vector<Document>& documents,
             const std::vector<std::string>& floorArgv, const RunOptions& options, Floor& floor,
             std::vector<std::vector<Figures>>& figures) {
  figures.assign(documents.size(), std::vector<Figures>(sides.size()));
  for (std::size_t d = 0; d < documents.size(); ++d)
    measureDocument(sides, documents[d], floorArgv, options, floor, figures[d]);
}

}  // namespace tildeshow::bench
