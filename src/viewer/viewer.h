#pragma once
// The types every module of the viewer shares: the Viewer aggregate passed to
// every operation, the continuations of the main loop and the result of a
// drawing.

#include <cstdint>
#include <optional>
#include <variant>

#include "image/document_image.h"
#include "image/image_layout.h"
#include "platform/pc_services.h"
#include "viewer/viewer_state.h"

namespace tildeshow {

// The command numbers of the CommandTable, as the image's KeyTable gives them.
using CommandNumber = layout::CommandNumber;

struct Viewer {
  const DocumentImage& doc;
  ViewerState& state;
  PcServices& pc;
};

// The continuations of the main loop. Every handler and every markup action
// returns the one to enter next; run() is a trampoline over them.
enum class Next { restartView, fullRedraw, statusRedraw, postDrawChecks, quit };

// What follows a drawing stopped by an immediate markup command.
struct MarkupAction {
  enum Kind : uint8_t {
    scrollUpAction,
    scrollDownAction,
    homeAction,
    runAction,  // textPosition: just after the X
    searchAction,
    quitAction,
  };
  Kind kind = homeAction;
  uint16_t textPosition = 0;
  friend bool operator==(const MarkupAction&, const MarkupAction&) = default;
};

// Empty: the drawing finished. Every caller passes a stopped result straight up.
using DrawResult = std::optional<MarkupAction>;

// What a module that draws on its own (auto-scroll) hands back to the main
// loop: the continuation to enter, or the action of a stopped drawing, which
// the loop carries out.
using NextOrAction = std::variant<Next, MarkupAction>;

}  // namespace tildeshow
