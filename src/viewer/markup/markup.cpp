// The markup interpreter: every tilde that drawLine meets comes here.
#include "viewer/markup/markup.h"

#include <cstddef>

#include "platform/text_bytes.h"
#include "viewer/output/output.h"

namespace tildeshow {

namespace {

using bytes::kCarriageReturn;
using bytes::kCloseBrace;
using bytes::kOpenBrace;
using bytes::kSpace;
using bytes::kTilde;
namespace L = layout;

std::optional<uint8_t> hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

uint16_t after(uint16_t position, int bytes = 1) {
  return static_cast<uint16_t>(position + bytes);
}

MarkupStep nothing(uint16_t position) {
  return {position, {MarkupReply::nothingShown, {}}};
}

MarkupStep stop(uint16_t position, MarkupAction::Kind kind, uint16_t textPosition = 0) {
  return {position, {MarkupReply::stopDrawing, {kind, textPosition}}};
}

bool endsBraces(uint8_t c) {
  return c == kCloseBrace || c == kCarriageReturn;
}

// Consumes up to and including the first "}" or CR.
uint16_t skipBraces(const Viewer& v, uint16_t position) {
  for (;;) {
    const uint8_t c = v.doc.at(position);
    position = after(position);
    if (endsBraces(c)) return position;
  }
}

// "{text}" after a title or status command: the cells are first blanked, the
// text goes in from the first cell, and what does not fit is dropped up to the
// closing brace. Returns false when no brace follows (the character is
// consumed all the same).
bool replaceBarText(const Viewer& v, uint16_t& position, uint8_t* cells, std::size_t cellCount) {
  for (std::size_t i = 0; i < cellCount; ++i) cells[i] = kSpace;
  const uint8_t next = v.doc.at(position);
  position = after(position);
  if (next != kOpenBrace) return false;
  std::size_t stored = 0;
  for (;;) {
    const uint8_t c = v.doc.at(position);
    position = after(position);
    if (endsBraces(c)) return true;
    if (stored < cellCount) cells[stored++] = c;
  }
}

// Sets a search text into searchField, keeping it a well-formed FieldBuffer.
uint16_t storeSearchText(Viewer& v, uint16_t position) {
  auto& field = v.state.searchField;
  std::size_t length = 0;
  while (length < field.maxLength()) {
    const uint8_t c = v.doc.at(position);
    position = after(position);
    if (endsBraces(c)) break;
    field.at(length++) = c;
  }
  // A NUL among the characters ends the text the field holds: what follows
  // it is cleared with the rest, or editing would bring it back.
  std::size_t text = 0;
  while (text < length && field.at(text) != 0) ++text;
  for (std::size_t i = text; i <= field.maxLength(); ++i) field.at(i) = 0;
  return position;
}

bool admitted(Viewer& v, uint16_t tildePosition) {
  return v.state.cycleGuard.admit(tildePosition, v.state.topLine, v.state.columnOffset);
}

// position: just after the command letter.
MarkupStep command(Viewer& v, uint16_t tildePosition, uint8_t letter, uint16_t position) {
  ViewerState& s = v.state;
  switch (letter) {
    case 'U':
      if (!admitted(v, tildePosition)) return nothing(position);
      return stop(position, MarkupAction::scrollUpAction);
    case 'D':
      if (!admitted(v, tildePosition)) return nothing(position);
      return stop(position, MarkupAction::scrollDownAction);
    case 'T':
      if (!admitted(v, tildePosition)) return nothing(position);
      return stop(position, MarkupAction::homeAction);
    case 'X':
      if (!admitted(v, tildePosition)) {
        // The command text that would have been run is not drawn either.
        if (v.doc.at(position) == kOpenBrace) position = skipBraces(v, after(position));
        return nothing(position);
      }
      return stop(position, MarkupAction::runAction, position);
    case kOpenBrace:
      if (!admitted(v, tildePosition)) return nothing(skipBraces(v, position));
      return stop(storeSearchText(v, position), MarkupAction::searchAction);
    case 'W': {
      // Keys typed ahead are lost.
      while (v.pc.checkKey()) v.pc.readKey();
      const KeyEvent key = v.pc.readKey();
      // Esc would have quit here: what the markup does next is no keyless cycle.
      v.state.cycleGuard.forget();
      if (key.charCode == bytes::kEsc) return stop(position, MarkupAction::quitAction);
      return nothing(position);
    }
    case 'H':
      if (replaceBarText(v, position, s.titleBuffer.data(), s.titleBuffer.size())) drawTitleBar(v);
      return nothing(position);
    case 'F':
      if (replaceBarText(v, position, s.statusBuffer.data(), L::kHelpAreaCells)) drawStatusLine(v);
      return nothing(position);
    case 'O':
      s.textHidden = L::kFlagSet;
      return nothing(position);
    case 'N':
      s.textHidden = L::kFlagClear;
      return nothing(position);
    case 'Q':
      s.quitRequested = L::kFlagSet;
      return nothing(position);
    case 'S':
      s.scrollRequest = L::kScrollRequestForward;
      return nothing(position);
    case 'B':
      s.scrollRequest = L::kScrollRequestBackward;
      return nothing(position);
    case 'Z':
      if (admitted(v, tildePosition)) s.scrollRequest = L::kScrollRequestToTop;
      return nothing(position);
    case 'P':
      s.keysRestricted = L::kKeysRestrictedSet;
      return nothing(position);
    case 'R':
      s.keysRestricted = L::kFlagClear;
      return nothing(position);
    default:
      if (letter >= '0' && letter <= '9' && admitted(v, tildePosition)) s.pendingLabel = letter;
      // Any other letter is an unrecognised command: consumed, nothing shown.
      return nothing(position);
  }
}

}  // namespace

MarkupStep interpretMarkup(Viewer& v, uint16_t position) {
  const uint16_t tildePosition = static_cast<uint16_t>(position - 1);
  const uint8_t c = v.doc.at(position);
  switch (c) {
    case kTilde:
      return {after(position), {MarkupReply::showTilde, {}}};
    case kOpenBrace:
      return nothing(position);
    case bytes::kSlash:
      return command(v, tildePosition, v.doc.at(after(position)), after(position, 2));
    case bytes::kHash:
      return nothing(after(position, 2));  // a label marker
    default:
      break;
  }
  const uint16_t afterCode = readColourCode(v, position);
  if (afterCode != position) return nothing(afterCode);
  // A lone digit drops the tilde and is read next as text.
  if (hexValue(c)) return nothing(position);
  return {position, {MarkupReply::showTilde, {}}};
}

uint16_t readColourCode(Viewer& v, uint16_t position) {
  const auto high = hexValue(v.doc.at(position));
  const auto low = hexValue(v.doc.at(after(position)));
  if (!high || !low) return position;
  v.state.textAttribute = static_cast<uint8_t>(*high << 4 | *low);
  return after(position, 2);
}

void applyStartColour(Viewer& v) {
  const uint16_t base = v.doc.textBase();
  if (v.doc.at(base) == kTilde) readColourCode(v, after(base));
}

}  // namespace tildeshow
