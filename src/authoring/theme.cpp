#include "authoring/theme.h"

#include <optional>

namespace tildeshow {
namespace {

std::string_view trim(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<int> hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

std::string knownNames() {
  std::string names;
  for (const ThemeEntry& entry : kThemeEntries) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace

ThemeReading readTheme(std::string_view text, std::string_view fileName, Theme base) {
  ThemeReading reading{base, {}};
  uint32_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& what) {
      reading.errors.push_back(std::string(fileName) + ":" + std::to_string(lineNumber) +
                               ": error: " + what);
    };
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      fail("expected NAME = COLOUR, as in \"heading1 = 1E\"");
      continue;
    }
    const std::string_view name = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    const ThemeEntry* entry = nullptr;
    for (const ThemeEntry& e : kThemeEntries)
      if (name == e.name) entry = &e;
    if (entry == nullptr) {
      fail("unknown theme entry \"" + std::string(name) + "\" (known: " + knownNames() + ")");
      continue;
    }
    const auto high = value.size() == 2 ? hexValue(value[0]) : std::nullopt;
    const auto low = value.size() == 2 ? hexValue(value[1]) : std::nullopt;
    if (!high || !low) {
      fail("\"" + std::string(value) +
           "\" is not a colour: two hexadecimal digits, background then foreground, as in 1F");
      continue;
    }
    reading.theme.*(entry->field) = static_cast<uint8_t>(*high << 4 | *low);
  }
  return reading;
}

}  // namespace tildeshow
