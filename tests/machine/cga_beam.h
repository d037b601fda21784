#pragma once
// The colour adapter's beam in the 80-column text modes, as a 4.77 MHz
// 8088's clock sees it. The adapter's dot clock is 14.318 MHz, three dots to
// a CPU clock: a scan line is 912 dots (114 characters of 8; 304 CPU
// clocks), of which the first 640 are drawn; a frame is 262 lines, of which
// the first 200 are drawn (25 rows of 8), vertical sync from line 224 (row
// 28) for the 6845's fixed 16 lines. Clock 0 is the first dot of line 0.

#include <cstdint>

#include "platform/text_screen.h"

namespace tildeshow::cga {

inline constexpr uint32_t kDotsPerClock = 3;
inline constexpr uint32_t kDotsPerLine = 912;
inline constexpr uint32_t kDrawnDotsPerLine = 640;
inline constexpr uint32_t kLinesPerFrame = 262;
inline constexpr uint32_t kDrawnLines = 200;
inline constexpr uint32_t kVerticalSyncFirstLine = 224;
inline constexpr uint32_t kVerticalSyncLines = 16;
inline constexpr uint32_t kClocksPerLine = kDotsPerLine / kDotsPerClock;      // 304
inline constexpr uint32_t kClocksPerFrame = kClocksPerLine * kLinesPerFrame;  // 79,648
static_assert(kDotsPerLine % kDotsPerClock == 0);

struct BeamPosition {
  uint32_t line = 0;  // 0 .. 261 within the frame
  uint32_t dot = 0;   // 0 .. 911 within the line
};

constexpr BeamPosition beamAt(uint64_t clock) {
  const uint64_t dots = clock * kDotsPerClock % (uint64_t{kDotsPerLine} * kLinesPerFrame);
  return {static_cast<uint32_t>(dots / kDotsPerLine), static_cast<uint32_t>(dots % kDotsPerLine)};
}

// The display is drawing: a store into video memory now shows as snow.
constexpr bool drawing(uint64_t clock) {
  const BeamPosition at = beamAt(clock);
  return at.line < kDrawnLines && at.dot < kDrawnDotsPerLine;
}

// The status port (3DAh): bit 0 while the display is not drawing (either
// retrace), bit 3 during vertical sync; the other bits read 0.
constexpr uint8_t statusAt(uint64_t clock) {
  const BeamPosition at = beamAt(clock);
  uint8_t status = drawing(clock) ? 0 : kStatusRetraceBit;
  if (at.line >= kVerticalSyncFirstLine && at.line < kVerticalSyncFirstLine + kVerticalSyncLines)
    status |= kStatusVerticalRetraceBit;
  return status;
}

namespace detail {
inline constexpr uint64_t kDotsPerFrame = uint64_t{kDotsPerLine} * kLinesPerFrame;
// The first clock at or after the given dot.
constexpr uint64_t clockAtDot(uint64_t dot) {
  return (dot + kDotsPerClock - 1) / kDotsPerClock;
}
}  // namespace detail

// The first clock from `clock` on at which the display stops drawing after
// drawing at `clock` or later: where a wait for the display to draw and
// then for a retrace, read without a gap, ends.
constexpr uint64_t nextRetraceStart(uint64_t clock) {
  const uint64_t dots = clock * kDotsPerClock;
  const BeamPosition at = beamAt(clock);
  uint64_t lineStart = dots - at.dot;  // of the line drawn next
  if (!drawing(clock))
    lineStart = at.line + 1 < kDrawnLines
                    ? lineStart + kDotsPerLine
                    : (dots / detail::kDotsPerFrame + 1) * detail::kDotsPerFrame;
  return detail::clockAtDot(lineStart + kDrawnDotsPerLine);
}

// The first clock from `clock` on inside vertical sync.
constexpr uint64_t nextVerticalSync(uint64_t clock) {
  const BeamPosition at = beamAt(clock);
  if (at.line >= kVerticalSyncFirstLine && at.line < kVerticalSyncFirstLine + kVerticalSyncLines)
    return clock;
  uint64_t frame = clock * kDotsPerClock / detail::kDotsPerFrame;
  if (at.line >= kVerticalSyncFirstLine) ++frame;
  return detail::clockAtDot(frame * detail::kDotsPerFrame +
                            uint64_t{kVerticalSyncFirstLine} * kDotsPerLine);
}

}  // namespace tildeshow::cga
