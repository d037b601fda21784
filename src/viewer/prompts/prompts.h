#pragma once
// The prompts: the line editor, find and label jumps, go to line.

#include <cstdint>
#include <optional>
#include <span>

#include "viewer/viewer.h"

namespace tildeshow {

// field: a FieldBuffer's bytes (maximum-length byte, characters, terminator).
// Returns 0x0D after Enter, 0x1B after Esc.
uint8_t lineEditor(Viewer& v, std::span<uint8_t> field);
void drawField(Viewer& v, std::span<const uint8_t> field);
void clearField(std::span<uint8_t> field);

Next findCommand(Viewer& v);
Next continueCommand(Viewer& v);
void startSearch(Viewer& v);
Next labelJump(Viewer& v, uint8_t labelChar);

Next goToLine(Viewer& v);
// A number from 0 to 9999, or empty for cancel.
std::optional<uint16_t> parseLineNumber(std::span<const uint8_t> field);

}  // namespace tildeshow
