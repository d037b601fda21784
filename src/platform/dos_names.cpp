#include "platform/dos_names.h"

#include <algorithm>
#include <array>

namespace tildeshow {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string dosName(std::string_view typed) {
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  return std::string(typed);
}

DosDevice dosDeviceOf(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::string u = upper(name);
  if (u == "LPT1" || u == "PRN") return DosDevice::lpt1;
  if (u == "LPT2") return DosDevice::lpt2;
  if (u == "NUL") return DosDevice::nul;
  return DosDevice::none;
}

bool windowsDeviceName(std::string_view name) {
  if (name.starts_with("\\\\.\\") || name.starts_with("\\\\?\\") || name.starts_with("//./") ||
      name.starts_with("//?/"))
    return true;
  const std::size_t slash = name.find_last_of("\\/:");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // "CON.txt", "nul " and "aux..." are the devices too.
  last = last.substr(0, last.find('.'));
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  const std::string u = upper(last);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kPlain.begin(), kPlain.end(), u) != kPlain.end()) return true;
  if (u.size() < 4 || (!u.starts_with("COM") && !u.starts_with("LPT"))) return false;
  const std::string_view port = std::string_view(u).substr(3);
  // 1 to 9, or the superscripts one to three as UTF-8.
  return (port.size() == 1 && port[0] >= '0' && port[0] <= '9') || port == "\xC2\xB9" ||
         port == "\xC2\xB2" || port == "\xC2\xB3";
}

}  // namespace tildeshow
