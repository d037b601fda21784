// Start-up, the four continuations of the main loop, the key loop and the
// carrying out of markup actions.
//
// run() is a trampoline: every continuation and handler returns the next
// continuation instead of entering it, so the C++ stack never grows with the
// number of continuations entered. carryOut() loops rather than recursing when
// the drawing it does comes back stopped again.

#include "viewer/loop/view_loop.h"

#include <algorithm>
#include <array>
#include <variant>

#include "platform/scan_codes.h"
#include "viewer/actions/actions.h"
#include "viewer/autoscroll/autoscroll.h"
#include "viewer/loop/navigation.h"
#include "viewer/markup/markup.h"
#include "viewer/output/output.h"
#include "viewer/prompts/prompts.h"
#include "viewer/screen/screen.h"

namespace tildeshow {

namespace {

using layout::kLastTextRow;
using layout::kStatusRow;

constexpr uint8_t kFirstFunctionKey = scanOf(functionKey(1));
constexpr uint8_t kLastFunctionKey = scanOf(functionKey(10));
// F1 to F9 give the label characters "1" to "9", F10 gives "0".
constexpr uint8_t kFunctionKeyToLabel = kFirstFunctionKey - '1';
static_assert(kLastFunctionKey - kFirstFunctionKey == 9);

// A run of automatic scrolling; a step's drawing stopped by markup is carried
// out here.
Next scroll(Viewer& v, ScrollDirection direction) {
  const NextOrAction end = autoScroll(v, direction);
  if (const MarkupAction* action = std::get_if<MarkupAction>(&end)) return carryOut(v, *action);
  return std::get<Next>(end);
}

// The CommandTable: one handler per command number. Only the label jump
// uses labelChar.
using Handler = Next (*)(Viewer&, uint8_t labelChar);
constexpr std::array<Handler, static_cast<std::size_t>(CommandNumber::count)> kCommandTable = {
    [](Viewer& v, uint8_t labelChar) { return labelJump(v, labelChar); },
    [](Viewer& v, uint8_t) { return leftCommand(v); },
    [](Viewer& v, uint8_t) { return rightCommand(v); },
    [](Viewer& v, uint8_t) { return homeCommand(v); },
    [](Viewer& v, uint8_t) { return endCommand(v); },
    [](Viewer& v, uint8_t) { return quitViewer(v); },
    [](Viewer& v, uint8_t) { return pageUpCommand(v); },
    [](Viewer& v, uint8_t) { return pageDownCommand(v); },
    [](Viewer& v, uint8_t) { return downCommand(v); },
    [](Viewer& v, uint8_t) { return upCommand(v); },
    [](Viewer& v, uint8_t) { return writeDocument(v); },
    [](Viewer& v, uint8_t) { return findCommand(v); },
    [](Viewer& v, uint8_t) { return continueCommand(v); },
    [](Viewer& v, uint8_t) { return goToLine(v); },
    [](Viewer& v, uint8_t) { return scroll(v, ScrollDirection::forward); },
    [](Viewer& v, uint8_t) { return scroll(v, ScrollDirection::backward); },
};

Next keyLoop(Viewer& v) {
  for (;;) {
    const Command command = readCommand(v);
    // A key has been read: the markup may act afresh.
    v.state.cycleGuard.forget();
    if (command.number != CommandNumber::up) v.state.textHidden = layout::kFlagClear;
    if (v.state.keysRestricted != layout::kFlagClear &&
        command.number != CommandNumber::labelJump && command.number != CommandNumber::quit)
      continue;
    return kCommandTable[static_cast<std::size_t>(command.number)](v, command.labelChar);
  }
}

}  // namespace

int run(Viewer& v) {
  Next next = startUp(v);
  while (next != Next::quit) {
    switch (next) {
      case Next::restartView:
        next = restartView(v);
        break;
      case Next::fullRedraw:
        next = fullRedraw(v);
        break;
      case Next::statusRedraw:
        next = statusRedraw(v);
        break;
      case Next::postDrawChecks:
        next = postDrawChecks(v);
        break;
      case Next::quit:
        break;
    }
  }
  return 0;
}

int runDocument(const DocumentImage& doc, PcServices& pc) {
  ViewerState state = ViewerState::fromImage(doc);
  Viewer v{doc, state, pc};
  return run(v);
}

bool checkScreen(Viewer& v) {
  const VideoModeInfo video = v.pc.getVideoMode();
  if (video.mode == kModeText80Mono) {
    v.state.videoSegment = kMonoVideoSegment;
    v.state.statusPort = kMonoStatusPort;
  } else if (video.mode == kModeText80Grey || video.mode == kModeText80Colour) {
    v.state.videoSegment = kColourVideoSegment;
    v.state.statusPort = kColourStatusPort;
  } else {
    v.pc.displayString(v.state.videoModeMessage);
    v.pc.terminate();
    return false;
  }
  // The viewer's cursor and cells are page 0's, while the BIOS scrolls and
  // DOS's output act on the page shown: page 0 must be the one shown.
  if (video.activePage != 0) v.pc.selectActivePage(0);
  return true;
}

Next startUp(Viewer& v) {
  if (!checkScreen(v)) return Next::quit;
  v.state.topLine = 0;
  return Next::restartView;
}

Next restartView(Viewer& v) {
  // Before the clear, so the window is cleared in the document's opening colour.
  applyStartColour(v);
  return Next::fullRedraw;
}

Next fullRedraw(Viewer& v) {
  clearWindowAndTitle(v);
  return continueAfter(v, drawPage(v), Next::statusRedraw);
}

Next statusRedraw(Viewer& v) {
  updateStatusLine(v);
  return Next::postDrawChecks;
}

Next postDrawChecks(Viewer& v) {
  ViewerState& s = v.state;
  if (s.quitRequested != layout::kFlagClear) return quitViewer(v);
  if (s.pendingLabel != 0) {
    const uint8_t labelChar = s.pendingLabel;
    s.pendingLabel = 0;
    // A label wins over an auto-scroll request of the same page.
    s.scrollRequest = layout::kNoScrollRequest;
    return labelJump(v, labelChar);
  }
  if (s.scrollRequest == layout::kScrollRequestForward) return scroll(v, ScrollDirection::forward);
  if (s.scrollRequest == layout::kScrollRequestBackward)
    return scroll(v, ScrollDirection::backward);
  if (s.scrollRequest == layout::kScrollRequestToTop) {
    s.scrollRequest = layout::kNoScrollRequest;
    return goHome(v);
  }
  return keyLoop(v);
}

Next quitViewer(Viewer& v) {
  v.pc.scrollWindowDown(0, layout::kQuitAttribute, {kStatusRow, 0, kStatusRow, kScreenColumns - 1});
  // Through the BIOS, not the OutputLayer, so the cursor moves in both modes.
  v.pc.setCursorPosition(kLastTextRow, 0);
  v.pc.terminateWithReturnCode(0);
  return Next::quit;
}

bool quitKeyReachable(std::span<const uint8_t, layout::kKeyTableEntries> table) {
  const int quit = layout::keyTableIndex(CommandNumber::quit);
  const uint8_t quitKey = table[quit];
  const auto earlier = table.first(quit);
  return keyGivesScanCode(quitKey) &&
         std::find(earlier.begin(), earlier.end(), quitKey) == earlier.end();
}

Command readCommand(Viewer& v) {
  for (;;) {
    const KeyEvent key = v.pc.readKey();
    if (key.charCode == 's' || key.charCode == 'S') {
      // Nothing is redrawn: the next output takes the other path.
      v.state.directVideo ^= layout::kSwitchOn;
      continue;
    }
    if (key.scanCode == scanOf(PcKey::esc) && !quitKeyReachable(v.state.keyTable))
      return {CommandNumber::quit, 0};
    for (uint8_t k = 0; k < v.state.keyTable.size(); ++k)
      if (v.state.keyTable[k] == key.scanCode) return {static_cast<CommandNumber>(k + 1), 0};
    if (key.scanCode >= kFirstFunctionKey && key.scanCode <= kLastFunctionKey) {
      const uint8_t labelChar = key.scanCode == kLastFunctionKey
                                    ? static_cast<uint8_t>('0')
                                    : static_cast<uint8_t>(key.scanCode - kFunctionKeyToLabel);
      return {CommandNumber::labelJump, labelChar};
    }
  }
}

Next carryOut(Viewer& v, MarkupAction action) {
  for (;;) {
    DrawResult again;
    switch (action.kind) {
      case MarkupAction::scrollUpAction:
        // Our choice at line 0: no lineUp, so topLine never goes below 0.
        if (v.state.topLine > 0) again = lineUp(v);
        break;
      case MarkupAction::scrollDownAction:
        again = lineDown(v);
        break;
      case MarkupAction::homeAction:
        return goHome(v);
      case MarkupAction::runAction: {
        const std::optional<KeyEvent> key = runCommand(v, action.textPosition);
        if (!key) return goHome(v);  // nothing was run
        // The command may have left another mode or page.
        if (!checkScreen(v)) return Next::quit;
        // Esc at the continue message is the way out of a document that
        // meets its command again on every pass.
        if (key->scanCode == scanOf(PcKey::esc)) return quitViewer(v);
        return goHome(v);
      }
      case MarkupAction::searchAction:
        v.state.topLine = static_cast<int16_t>(v.state.topLine + 1);
        // startSearch ends in a full redraw; an empty text starts no search.
        if (v.state.searchField.at(0) != 0) startSearch(v);
        return Next::fullRedraw;
      case MarkupAction::quitAction:
        return quitViewer(v);
    }
    if (!again) return Next::fullRedraw;
    action = *again;
  }
}

}  // namespace tildeshow
