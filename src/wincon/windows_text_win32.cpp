#include <windows.h>

#include "wincon/windows_text.h"

namespace tildeshow {

constexpr UINT kCodePage437 = 437;

std::wstring wideOf437(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(kCodePage437, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(kCodePage437, 0, text.data(), size, out.data(), n);
  return out;
}

std::string narrowTo437(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n =
      WideCharToMultiByte(kCodePage437, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kCodePage437, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace tildeshow
