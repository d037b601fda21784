#include "web/web_output.h"

#include <algorithm>
#include <cctype>

#include "platform/text_bytes.h"

namespace tildeshow::web {
namespace {

constexpr std::string_view kInterpreterSwitch = "/C ";
using bytes::kCarriageReturn;
using bytes::kLineFeed;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string downloadNameOf(std::string_view dosName) {
  const std::size_t slash = dosName.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? dosName : dosName.substr(slash + 1));
}

OutputKind outputKindOf(std::string_view dosName) {
  // "LPT1:" names the device as "LPT1" does; any other name ending in a
  // colon is a drive, not a file.
  std::string_view name = dosName;
  const bool colon = name.ends_with(':');
  if (colon) name.remove_suffix(1);
  std::string base = downloadNameOf(name);
  // A device keeps its meaning with any extension.
  if (const std::size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  base = upper(base);
  if (base == "LPT1" || base == "LPT2" || base == "PRN") return OutputKind::print;
  if (base == "NUL") return OutputKind::discard;
  const std::string whole = downloadNameOf(dosName);
  const bool onlyDots = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '.'; });
  if (colon || whole.empty() || onlyDots) return OutputKind::refused;
  return OutputKind::download;
}

void showRefusedCommand(PcServices& pc, std::span<const uint8_t> tailText) {
  const std::string_view tail(reinterpret_cast<const char*>(tailText.data()), tailText.size());
  std::span<const uint8_t> command = tailText;
  if (tail.size() >= kInterpreterSwitch.size() &&
      upper(tail.substr(0, kInterpreterSwitch.size())) == kInterpreterSwitch)
    command = tailText.subspan(kInterpreterSwitch.size());
  // Teletype, not DOS string output: a "$" in the command is shown too.
  for (const uint8_t byte : command) pc.teletypeOutput(byte);
  pc.teletypeOutput(kCarriageReturn);
  pc.teletypeOutput(kLineFeed);
  for (const char c : kCommandsDoNotRun) pc.teletypeOutput(static_cast<uint8_t>(c));
  pc.teletypeOutput(kCarriageReturn);
  pc.teletypeOutput(kLineFeed);
}

}  // namespace tildeshow::web
