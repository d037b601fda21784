#include "image_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <utility>

#include "image/image_layout.h"
#include "image/viewer_code.h"
#include "viewer/loop/view_loop.h"

namespace tildeshow::cli {
namespace {

namespace L = layout;

// What each command does, by KeyTable entry (command k + 1 at index k).
constexpr std::array<const char*, L::kKeyTableEntries> kCommandNames = {
    "columns left",
    "columns right",
    "home",
    "end",
    "quit",
    "page up",
    "page down",
    "line down",
    "line up",
    "write",
    "find",
    "continue the search",
    "go to a line",
    "auto-scroll forward",
    "auto-scroll backward",
};

constexpr std::pair<uint8_t, const char*> kKeyNames[] = {
    {0x00, "no key"}, {0x01, "Esc"}, {0x14, "T"},    {0x16, "U"},    {0x1F, "S"},    {0x21, "F"},
    {0x2E, "C"},      {0x31, "N"},   {0x47, "Home"}, {0x48, "Up"},   {0x49, "PgUp"}, {0x4B, "Left"},
    {0x4D, "Right"},  {0x4F, "End"}, {0x50, "Down"}, {0x51, "PgDn"},
};

std::string keyName(uint8_t scanCode) {
  char buffer[32];
  for (const auto& [code, name] : kKeyNames)
    if (code == scanCode) {
      std::snprintf(buffer, sizeof buffer, "0x%02X (%s)", scanCode, name);
      return buffer;
    }
  if (scanCode >= 0x3B && scanCode <= 0x44)
    std::snprintf(buffer, sizeof buffer, "0x%02X (F%d)", scanCode, scanCode - 0x3A);
  else
    std::snprintf(buffer, sizeof buffer, "0x%02X", scanCode);
  return buffer;
}

bool isStateByte(uint32_t address) {
  return address == L::kScrollDirection || address == L::kInsertMode;
}

}  // namespace

CodeReport viewerCodeOf(const DocumentImage& image) {
  CodeReport report;
  bool allZero = true;
  for (const auto& [region, code] :
       {std::pair{L::kEntryCode, std::span<const uint8_t>(viewer_code::entryCode())},
        {L::kViewerCode, std::span<const uint8_t>(viewer_code::viewerCode())},
        {L::kCommandCode, std::span<const uint8_t>(viewer_code::commandCode())}}) {
    const auto stored = image.bytes(region.address, region.size);
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (isStateByte(region.address + i)) continue;
      ++report.total;
      const uint8_t b = i < stored.size() ? stored[i] : 0;
      if (b != 0) allZero = false;
      if (b != code[i]) ++report.differing;
    }
  }
  report.kind = report.differing == 0 ? ViewerCode::thisVersion
                : allZero             ? ViewerCode::none
                                      : ViewerCode::other;
  return report;
}

std::string describe(const CodeReport& report) {
  switch (report.kind) {
    case ViewerCode::thisVersion:
      return std::string("this version's viewer (tildeshow ") + TILDESHOW_VERSION + ")";
    case ViewerCode::other:
      return "other code: " + std::to_string(report.differing) + " of its " +
             std::to_string(report.total) +
             " bytes differ from this version's viewer; on DOS it runs that code";
    case ViewerCode::none:
      return "none: the code regions hold only zeros, and on DOS the image shows nothing";
  }
  return {};
}

std::vector<std::string> keyTableDifferences(const DocumentImage& image) {
  std::vector<std::string> out;
  std::array<uint8_t, L::kKeyTableEntries> table{};
  const auto stored = image.bytes(L::kKeyTable.address, L::kKeyTable.size);
  std::copy(stored.begin(), stored.end(), table.begin());
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (table[k] == L::kInitialKeyTable[k]) continue;
    out.push_back("KeyTable entry " + std::to_string(k + 1) + " (" + kCommandNames[k] + ") holds " +
                  keyName(table[k]) + ", not " + keyName(L::kInitialKeyTable[k]));
  }
  if (!quitKeyReachable(table))
    out.push_back("no key reaches the quit command: Esc quits all the same");
  return out;
}

}  // namespace tildeshow::cli
