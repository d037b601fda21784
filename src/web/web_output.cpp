#include "web/web_output.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/text_bytes.h"
#include "web/web_text.h"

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

// The last part of a DOS path, as its bytes stand.
std::string_view lastPartOf(std::string_view dosName) {
  const std::size_t slash = dosName.find_last_of("\\/:");
  return slash == std::string_view::npos ? dosName : dosName.substr(slash + 1);
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string downloadNameOf(std::string_view dosName) {
  const std::string_view part = lastPartOf(dosName);
  const std::string name =
      readableLine(std::span(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
  return name.empty() ? std::string(kUnnamedDownload) : name;
}

OutputKind outputKindOf(std::string_view dosName) {
  // "LPT1:" names the device as "LPT1" does; any other name ending in a
  // colon is a drive, not a file.
  std::string_view name = dosName;
  const bool colon = name.ends_with(':');
  if (colon) name.remove_suffix(1);
  std::string base(lastPartOf(name));
  // A device keeps its meaning with any extension.
  if (const std::size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  base = upper(base);
  if (isOneOf(base, {"LPT1", "LPT2", "LPT3", "PRN"})) return OutputKind::print;
  if (isOneOf(base, {"NUL", "CON", "AUX", "COM1", "COM2", "COM3", "COM4"}))
    return OutputKind::discard;
  const std::string_view whole = lastPartOf(dosName);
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
