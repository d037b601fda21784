#pragma once
// What a terminal needs at the least to turn one frame into the next, counted
// on two states of the terminal model, against which a program's output for
// a key is measured.

#include <cstddef>

#include "screen_model.h"

namespace tildeshow::bench {

// The fewest bytes an xterm-256color terminal needs to go from `before` to
// `after` (cells and cursor): for each run of changed cells a cursor move,
// the glyphs and colour changes only where the attribute changes, rows may
// end with an erase to the end of the line, and a scroll of a region may
// come first. Moves are counted at their cheapest of cup, cuf, and CR with
// line feeds.
std::size_t leastBytes(const ScreenModel& before, const ScreenModel& after);

// Cells that look different.
int changedCells(const ScreenModel& before, const ScreenModel& after);

}  // namespace tildeshow::bench
