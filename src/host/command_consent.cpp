#include "host/command_consent.h"

#include <algorithm>

#include "platform/text_bytes.h"

namespace tildeshow {
namespace {

constexpr std::string_view kInterpreterSwitch = "/C ";
constexpr int kLastRow = kScreenRows - 1;

// Writes cells from the cursor on, wrapping at the end of a row and scrolling
// the whole screen at its bottom, all in the attribute of the first cell.
// Every byte is a glyph: nothing has a teletype meaning here.
class CellWriter {
 public:
  explicit CellWriter(PcMachine& machine) : m_(machine), start_(machine.cursor()) {
    row_ = start_.row;
    column_ = start_.column;
    attribute_ = m_.attribute(row_, column_);
  }

  void write(std::string_view bytes) {
    for (const char byte : bytes) {
      m_.setCursorPosition(static_cast<uint8_t>(row_), static_cast<uint8_t>(column_));
      m_.writeCharAndAttribute(static_cast<uint8_t>(byte), attribute_, 1);
      if (++column_ == kScreenColumns) newLine();
    }
    place();
  }

  // To the start of the next row, unless a wrap has just put it there.
  void endLine() {
    if (column_ != 0) newLine();
    place();
  }

  // The rows written blank again, the cursor back where the writing began
  // (as far up as the screen has scrolled since).
  void erase() {
    const int top = std::max(start_.row - scrolled_, 0);
    m_.scrollWindowUp(
        0, attribute_,
        {static_cast<uint8_t>(top), 0, static_cast<uint8_t>(row_), kScreenColumns - 1});
    row_ = top;
    column_ = top == start_.row - scrolled_ ? start_.column : 0;
    place();
  }

  void newLine() {
    column_ = 0;
    if (row_ < kLastRow) {
      ++row_;
    } else {
      m_.scrollWindowUp(1, attribute_, {0, 0, kLastRow, kScreenColumns - 1});
      ++scrolled_;
    }
    place();
  }

 private:
  void place() { m_.setCursorPosition(static_cast<uint8_t>(row_), static_cast<uint8_t>(column_)); }

  PcMachine& m_;
  CursorPosition start_;
  int scrolled_ = 0;
  int row_ = 0;
  int column_ = 0;
  uint8_t attribute_ = 0;
};

// The reason stays on its own line with the cursor at its end: the continue
// message's CR LF puts the message on the row below.
void sayNotRun(PcMachine& machine, std::string_view reason) {
  CellWriter(machine).write(reason);
}

}  // namespace

std::string_view runnableTail(std::span<const uint8_t> tailText) {
  const auto end = std::find(tailText.begin(), tailText.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(tailText.data()),
          static_cast<std::size_t>(end - tailText.begin())};
}

std::optional<std::string> CommandConsent::decide(PcMachine& machine,
                                                  std::span<const uint8_t> tailText,
                                                  const std::function<void()>& discardTypedAhead) {
  const std::string_view tail = runnableTail(tailText);
  if (policy_ == CommandPolicy::allow) return std::string(tail);
  if (policy_ == CommandPolicy::deny) {
    sayNotRun(machine, kNotRunDenied);
    return std::nullopt;
  }
  if (refusedForViewing_) {
    sayNotRun(machine, kNotRunRefused);
    return std::nullopt;
  }

  // The command as the interpreter gets it, then the question below it.
  std::string_view shown = tail;
  if (shown.starts_with(kInterpreterSwitch)) shown.remove_prefix(kInterpreterSwitch.size());
  CellWriter writer(machine);
  writer.write(shown);
  if (shown.empty()) writer.newLine();
  writer.endLine();
  writer.write(kRunQuestion);

  discardTypedAhead();
  machine.discardKeys();
  const KeyEvent answer = machine.readKey();
  // The question goes before the command runs: its output begins where the
  // screen was cleared for it, as on DOS.
  if (answer.charCode == 'Y' || answer.charCode == 'y') {
    writer.erase();
    return std::string(tail);
  }
  writer.newLine();
  if (answer.charCode == bytes::kEsc) {
    refusedForViewing_ = true;
    sayNotRun(machine, kNotRunRefused);
  } else {
    sayNotRun(machine, kNotRunAnswered);
  }
  return std::nullopt;
}

}  // namespace tildeshow
