#include "authoring/markup_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "authoring/source_text.h"
#include "image/image_layout.h"
#include "platform/text_bytes.h"
#include "platform/text_screen.h"
#include "platform/visible_text.h"

namespace tildeshow {
namespace {

using bytes::isHexDigit;
using bytes::kCarriageReturn;
using bytes::kCloseBrace;
using bytes::kHash;
using bytes::kLineFeed;
using bytes::kOpenBrace;
using bytes::kSlash;
using bytes::kTilde;
using layout::kHelpAreaCells;
using layout::kHorizontalStep;
using layout::kMaxColumnOffset;
using layout::kTitleBuffer;
using layout::kWindowRows;
constexpr std::string_view kCommands = "UDTXWHFONQSBZPR{0123456789";

bool isCommand(uint8_t c) {
  return kCommands.find(static_cast<char>(c)) != std::string_view::npos;
}

// The bytes of a sequence as the author would write them, quoted.
std::string quoted(std::span<const uint8_t> bytes) {
  std::string shown;
  for (uint8_t b : bytes) {
    if (b == kCarriageReturn) break;
    shown += cp437ToUtf8(std::span<const uint8_t>(&b, 1));
  }
  // Glyphs show as they are; only a NUL byte would not.
  return "\"" + (shown.find('\0') == std::string::npos ? shown : visibleText(shown)) + "\"";
}

struct Line {
  std::span<const uint8_t> bytes;     // up to, not including, the CR
  std::span<const uint32_t> columns;  // for each byte, its column; empty: its own
  uint32_t number;                    // 1-based
};

// The index of the first tilde from `from` on, or the size.
size_t nextTilde(std::span<const uint8_t> bytes, size_t from) {
  const void* found = std::memchr(bytes.data() + from, kTilde, bytes.size() - from);
  return found == nullptr ? bytes.size()
                          : static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
}

// The label characters that have a marker on a line, found the way the
// label jump finds them (a doubled tilde is a literal tilde, even in braces).
void markLabels(std::span<const uint8_t> bytes, std::array<bool, 256>& marked) {
  enum { plain, afterTilde, afterHash } state = plain;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (state == plain) {  // bytes that are no tilde change nothing: skipped at once
      i = nextTilde(bytes, i);
      if (i == bytes.size()) break;
    }
    const uint8_t b = bytes[i];
    switch (state) {
      case plain:
        state = b == kTilde ? afterTilde : plain;
        break;
      case afterTilde:
        state = b == kHash ? afterHash : plain;
        break;
      case afterHash:
        marked[b] = true;
        state = b == kTilde ? afterTilde : plain;
        break;
    }
  }
}

// A word that begins at `at` (a path, say), up to the next space, quoted.
std::string quotedWord(std::span<const uint8_t> bytes, size_t at) {
  size_t end = at;
  while (end < bytes.size() && bytes[end] != ' ' && end - at < 24) ++end;
  return quoted(bytes.subspan(at, end - at));
}

// One line's checks. A jump to a digit label is noted with its warning,
// which stays only if no line marks the label.
class Checker {
 public:
  explicit Checker(MarkupChecker::State& state) : state_(state), checks_(state.checks) {}

  void run(const Line& line) { checkLine(line); }

 private:
  static MarkupWarning warningAt(const Line& line, size_t at, std::string message,
                                 WarningKind kind) {
    const uint32_t column =
        at < line.columns.size() ? line.columns[at] : static_cast<uint32_t>(at + 1);
    return {line.number, column, std::move(message), kind};
  }
  void warn(const Line& line, size_t at, std::string message,
            WarningKind kind = WarningKind::markup) {
    state_.warnings.push_back(warningAt(line, at, std::move(message), kind));
  }

  // A colour code that acts. The last one that leaves the opening colour
  // is kept aside until a later code sets the opening colour again.
  void setColour(const Line& line, size_t p, uint8_t attribute) {
    if (line.number == 1 && p == 0) state_.opening = attribute;
    if (attribute != state_.opening && state_.colour == state_.opening && checks_.ordinaryTildes) {
      // Its words only if it is told: most such codes are set back.
      state_.unreset = warningAt(line, p, {}, WarningKind::colourLeft);
      std::copy_n(line.bytes.begin() + static_cast<long>(p), 3, state_.unresetCode.begin());
      state_.unresetInLastLine = true;
    } else if (attribute == state_.opening) {
      state_.unreset.reset();
      state_.unresetInLastLine = false;
    }
    state_.colour = attribute;
  }

  // A braced text after "~/H", "~/F", "~/{" or "~/X": the index of its
  // closing brace, if it has one on the line.
  static std::optional<size_t> closingBrace(std::span<const uint8_t> bytes, size_t open) {
    for (size_t i = open + 1; i < bytes.size(); ++i)
      if (bytes[i] == kCloseBrace) return i;
    return std::nullopt;
  }

  void checkLine(const Line& line) {
    const auto bytes = line.bytes;
    // Past the last byte of the line stands its CR, which a sequence may consume.
    auto byteAt = [&](size_t i) -> uint8_t {
      return i < bytes.size() ? bytes[i] : kCarriageReturn;
    };
    int cells = 0;
    size_t p = 0;
    while (p < bytes.size()) {
      if (bytes[p] != kTilde) {  // up to the next tilde, a cell a byte
        const size_t tilde = nextTilde(bytes, p);
        cells += static_cast<int>(tilde - p);
        p = tilde;
        continue;
      }
      const int cellsAtTilde = cells;
      const uint8_t c = byteAt(p + 1);
      size_t length = 1;  // bytes the sequence takes from the line
      bool acts = false;  // a sequence whose effect is lost past the 80th cell
      if (c == kTilde) {
        length = 2;
        ++cells;
      } else if (c == kOpenBrace) {
        length = 1;
      } else if (c == kSlash) {
        const uint8_t command = byteAt(p + 2);
        length = 3;
        acts = true;
        checkCommand(line, p, command, length);
      } else if (c == kHash) {
        length = 3;
        const uint8_t label = byteAt(p + 2);
        if (label == kCarriageReturn)
          warn(line, p, "\"~#\" at the end of the line makes a label that no key can reach");
        else if (label < '0' || label > '9')
          warn(line, p,
               "label " + quoted(bytes.subspan(p, 3)) +
                   " cannot be reached: F1 to F10 and \"~/0\" to \"~/9\" jump only to the "
                   "labels 0 to 9");
      } else if (isHexDigit(c) && isHexDigit(byteAt(p + 2))) {
        length = 3;
        acts = true;
        const uint8_t next = byteAt(p + 3);
        if (next >= '0' && next <= '9' && checks_.ordinaryTildes && checks_.colourBeforeDigit)
          warn(line, p,
               quoted(bytes.subspan(p, 4)) + " is read as colour " +
                   std::string(bytes.begin() + static_cast<long>(p) + 1,
                               bytes.begin() + static_cast<long>(p) + 3) +
                   " then \"" + std::string(1, static_cast<char>(next)) +
                   "\"; \"~~\" shows a tilde",
               WarningKind::tildeAsText);
        if (cellsAtTilde < kScreenColumns) setColour(line, p, colourValue(c, byteAt(p + 2)));
      } else if (isHexDigit(c)) {
        // A tilde dropped before a single digit is told in any text.
        warn(line, p,
             quoted(bytes.subspan(p, 2)) +
                 ": a tilde before a single hexadecimal digit is dropped and the digit shown; a "
                 "colour takes two digits, \"~~\" shows a tilde",
             WarningKind::tildeAsText);
      } else {
        ++cells;  // a tilde shown as it is
      }
      length = std::min(length, bytes.size() + 1 - p);  // may take the CR, never more
      if (acts && cellsAtTilde >= kScreenColumns)
        warn(line, p,
             quoted(bytes.subspan(p, std::min<size_t>(length, bytes.size() - p))) +
                 " stands beyond the 80th cell of its line, where drawing stops: it never acts");
      // Only the head of a braced text can be kept clear of the 20-column
      // steps; a long text crosses one wherever it stands.
      size_t head = length;
      if (c == kSlash) head = std::min<size_t>(length, byteAt(p + 2) == kOpenBrace ? 3 : 4);
      if (checks_.scrollCuts) checkScrollCut(line, p, head);
      p += length;
    }
  }

  void checkCommand(const Line& line, size_t p, uint8_t command, size_t& length) {
    const auto bytes = line.bytes;
    const std::string name = quoted(bytes.subspan(p, std::min<size_t>(3, bytes.size() - p)));
    if (command == kCarriageReturn) {
      warn(line, p, "\"~/\" at the end of the line is no command; it shows nothing");
      return;
    }
    if (!isCommand(command)) {
      // No command is a lower-case letter or a dot: "~/bin", "~/.profile".
      if (((command >= 'a' && command <= 'z') || command == '.') && checks_.ordinaryTildes)
        warn(line, p,
             quotedWord(bytes, p) +
                 " looks like a path; write \"~~/\" or make it with --plain (the markup reads "
                 "\"~/\" and the next character as a command, showing neither)",
             WarningKind::tildeAsText);
      else
        warn(line, p, name + " is no command; it shows nothing and does nothing");
      return;
    }
    const bool braced =
        command == kOpenBrace || ((command == 'H' || command == 'F' || command == 'X') &&
                                  p + 3 < bytes.size() && bytes[p + 3] == kOpenBrace);
    if (braced) {
      const size_t open = command == kOpenBrace ? p + 2 : p + 3;
      const auto close = closingBrace(bytes, open);
      const std::string opener = quoted(bytes.subspan(p, open + 1 - p));
      if (!close) {
        warn(line, p, opener + " has no closing brace on its line");
        length = bytes.size() + 1 - p;
      } else {
        length = *close + 1 - p;
        const size_t inside = *close - open - 1;
        if (command == 'H' && inside > kTitleBuffer.size)
          warn(line, p,
               "the title of " + opener + " is " + std::to_string(inside) +
                   " characters; the title bar holds " + std::to_string(kTitleBuffer.size));
        if (command == 'F' && inside > kHelpAreaCells)
          warn(line, p,
               "the status text of " + opener + " is " + std::to_string(inside) +
                   " characters; the status line holds " + std::to_string(kHelpAreaCells));
      }
    }
    if (command >= '0' && command <= '9') {
      state_.jumps.emplace_back(state_.warnings.size(), command);
      warn(line, p,
           name + " jumps to label " + std::string(1, char(command)) +
               ", which has no marker \"~#" + std::string(1, char(command)) + "\"");
    }
    if (line.number <= kWindowRows) {
      if (command == 'T' || command == 'Z' || command == 'X')
        warn(line, p,
             name +
                 " on the first page: going to the top shows this page again, so it acts once "
                 "and then the viewer waits for a key");
      if (command == kOpenBrace)
        warn(line, p,
             name +
                 " on the first page searches as soon as the document opens, and again "
                 "whenever the first page is drawn");
    }
  }

  // Left and Right move the view by 20 raw bytes; a sequence that straddles
  // such a column is cut, and its rest is drawn as text.
  void checkScrollCut(const Line& line, size_t p, size_t length) {
    if (length < 2) return;
    const size_t firstCut = (p / kHorizontalStep + 1) * kHorizontalStep;
    if (firstCut < p + length && firstCut <= static_cast<size_t>(kMaxColumnOffset) &&
        firstCut < line.bytes.size()) {
      if (state_.scrollCuts++ > 0 && checks_.onlyFirstScrollCut) return;
      warn(line, p,
           quoted(line.bytes.subspan(p, std::min(length, line.bytes.size() - p))) +
               " crosses column " + std::to_string(firstCut + 1) +
               ": scrolled right by 20, the view cuts it and shows its rest as text",
           WarningKind::scrollCut);
    }
  }

  MarkupChecker::State& state_;
  const MarkupChecks& checks_;
};

}  // namespace

uint8_t colourValue(char32_t high, char32_t low) {
  auto value = [](char32_t digit) {
    return digit <= U'9' ? digit - U'0' : (digit | 0x20) - U'a' + 10;
  };
  return static_cast<uint8_t>(value(high) << 4 | value(low));
}

std::string colourCode(uint8_t attribute) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return std::string{'~', kDigits[attribute >> 4], kDigits[attribute & 0xF]};
}

MarkupChecker::MarkupChecker(MarkupChecks checks) {
  state_.checks = checks;
  state_.opening = state_.colour = layout::kInitialTextAttribute;
}

std::span<MarkupWarning> MarkupChecker::addLine(std::span<const uint8_t> line,
                                                std::span<const uint32_t> sourceColumns) {
  markLabels(line, marked_);
  const size_t first = state_.warnings.size();
  state_.unresetInLastLine = false;
  Checker(state_).run(Line{line, sourceColumns, ++lines_});
  return std::span(state_.warnings).subspan(first);
}

MarkupWarning* MarkupChecker::unresetColourOfLastLine() {
  return state_.unresetInLastLine ? &*state_.unreset : nullptr;
}

std::vector<MarkupWarning> MarkupChecker::finish() {
  std::vector<MarkupWarning>& warnings = state_.warnings;
  std::vector<bool> drop(warnings.size(), false);
  for (const auto& [warning, label] : state_.jumps) drop[warning] = marked_[label];
  // Compacted in place: a second vector would hold every warning twice.
  size_t kept = 0;
  for (size_t i = 0; i < warnings.size(); ++i)
    if (!drop[i]) {
      if (kept != i) warnings[kept] = std::move(warnings[i]);
      ++kept;
    }
  warnings.resize(kept);
  state_.jumps.clear();
  if (state_.unreset) {
    state_.unreset->message =
        quoted(state_.unresetCode) +
        " sets a colour that no later code sets back: every line drawn after it shows in it "
        "(end the coloured part with \"" +
        colourCode(state_.opening) + "\")";
    warnings.push_back(std::move(*state_.unreset));
  }
  state_.unreset.reset();
  std::vector<MarkupWarning> told = std::move(warnings);
  warnings.clear();
  return told;
}

std::vector<MarkupWarning> checkMarkup(std::span<const uint8_t> text,
                                       std::span<const uint32_t> sourceColumns,
                                       MarkupChecks checks) {
  MarkupChecker checker(checks);
  size_t start = 0;
  auto add = [&](size_t end) {
    const size_t length = end - start;
    checker.addLine(
        text.subspan(start, length),
        start < sourceColumns.size()
            ? sourceColumns.subspan(start, std::min(length, sourceColumns.size() - start))
            : std::span<const uint32_t>{});
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCarriageReturn) {
      add(i);
      if (i + 1 < text.size() && text[i + 1] == kLineFeed) ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) add(text.size());
  return checker.finish();
}

}  // namespace tildeshow
