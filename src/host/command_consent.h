#pragma once
// Whether a document's command runs: the front end's rule, carried out when
// the PC starts a program. Under ask the command is shown on the machine's
// screen exactly as it will run, every byte as its glyph, and only a Y typed
// after the question appeared runs it, once the question's rows are blank
// again. A command that does not run says so, and why, on one line above
// the viewer's continue message.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc_machine.h"

namespace tildeshow {

enum class CommandPolicy : uint8_t { allow, ask, deny };

inline constexpr std::string_view kRunQuestion = "Run this command? (Y/N)";
inline constexpr std::string_view kNotRunDenied = "Not run: commands are off (--commands deny).";
inline constexpr std::string_view kNotRunAnswered = "Not run: the answer was not Y.";
inline constexpr std::string_view kNotRunRefused =
    "Not run: Esc refused every command for the rest of this viewing.";

// The bytes a host runs for a command tail: up to its first NUL, since a
// program's arguments end there, so nothing is shown that would not run.
std::string_view runnableTail(std::span<const uint8_t> tailText);

class CommandConsent {
 public:
  explicit CommandConsent(CommandPolicy policy) : policy_(policy) {}

  CommandPolicy policy() const { return policy_; }

  // The tail text to run (runnableTail of tailText), or nothing. Asking
  // draws on `machine` from its cursor on and reads the answer with the
  // BIOS; `discardTypedAhead` is called once the question is on the screen
  // and drops every key the host holds, so that only a key typed after it
  // can answer. The machine's own key buffer is emptied as well.
  std::optional<std::string> decide(PcMachine& machine, std::span<const uint8_t> tailText,
                                    const std::function<void()>& discardTypedAhead);

 private:
  CommandPolicy policy_;
  // Esc was the answer to a question: no later command of this viewing runs.
  bool refusedForViewing_ = false;
};

}  // namespace tildeshow
