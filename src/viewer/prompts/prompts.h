#pragma once
// The prompts: the line editor, find and label jumps, go to line.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/text_bytes.h"
#include "viewer/viewer.h"

namespace tildeshow {

// How the line editor was left: the character of the key (the 8086 viewer
// hands it back in AL).
enum class EditResult : uint8_t { enter = bytes::kCarriageReturn, esc = bytes::kEsc };

// field: a FieldBuffer's bytes (maximum-length byte, characters, terminator).
// Esc empties the field.
EditResult lineEditor(Viewer& v, std::span<uint8_t> field);

// A prompt on the status line: its text teletyped from column 0 up to its
// NUL, then the field edited from fieldColumn. Teletype output keeps each
// cell's attribute, so the prompt shows in the status line's colour; the CR
// the text starts with returns to column 0.
EditResult openPrompt(Viewer& v, std::span<const uint8_t> prompt, uint8_t fieldColumn,
                      std::span<uint8_t> field);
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
