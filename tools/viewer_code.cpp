// Checks the assembled real-mode viewer against the code regions of the
// layout and writes its bytes as C++ for the image writer. The assembly
// covers the image from its first byte up to the text; code may sit only in
// the code regions (the main one is split by its two state bytes), and
// everything else must be zero, since the writer fills those areas itself.
// Prints each region's bytes used and free; fails naming the bytes over.
//
// Usage: viewer_code VIEWER.BIN VIEWER.MAP OUTPUT.cpp

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/image_layout.h"

namespace {

namespace L = tildeshow::layout;

struct Chunk {
  uint32_t start;
  uint32_t end;  // just past it
};

struct CodeRegion {
  const char* name;
  L::Region region;
  std::vector<Chunk> chunks;
};

std::vector<CodeRegion> codeRegions() {
  return {
      {"entry code", L::kEntryCode, {{L::kEntryCode.address, L::kEntryCode.end()}}},
      {"viewer code",
       L::kViewerCode,
       {{L::kViewerCode.address, L::kScrollDirection},
        {L::kScrollDirection + 1u, L::kInsertMode},
        {L::kInsertMode + 1u, L::kViewerCode.end()}}},
      {"command code", L::kCommandCode, {{L::kCommandCode.address, L::kCommandCode.end()}}},
  };
}

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%04X", value);
  return buffer;
}

std::string byteHex(uint8_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value);
  return buffer;
}

std::string span(uint32_t start, uint32_t end) {
  return hex(start) + "-" + hex(end - 1);
}

// The padTo markers of the map file: where each pad began and its target.
struct Pad {
  uint32_t at = 0;
  std::optional<uint32_t> target;
};

std::map<int, Pad> readPads(const std::string& mapPath) {
  std::map<int, Pad> pads;
  std::ifstream map(mapPath);
  const std::regex label(R"(^\s*([0-9A-Fa-f]+)\s+([0-9A-Fa-f]+)\s+padTo_(\d+)_at\s*$)");
  const std::regex target(R"(^\s*([0-9A-Fa-f]+)\s+padTo_(\d+)_target\s*$)");
  for (std::string line; std::getline(map, line);) {
    std::smatch m;
    if (std::regex_match(line, m, label))
      pads[std::stoi(m[3])].at = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
    else if (std::regex_match(line, m, target))
      pads[std::stoi(m[2])].target = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
  }
  return pads;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: viewer_code VIEWER.BIN VIEWER.MAP OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "viewer_code: cannot read the assembled viewer " << argv[1] << "\n";
    return 2;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const std::map<int, Pad> pads = readPads(argv[2]);
  const uint32_t expected = L::kTextBase - L::kImageBase;

  // Each chunk's end is where the pad to its end began. A chunk after an
  // overflowing one starts late by as much as the pad before it ran over.
  bool failed = false;
  std::ostringstream report;
  for (const CodeRegion& region : codeRegions()) {
    uint32_t regionUsed = 0;
    uint32_t regionOver = 0;
    std::ostringstream chunks;
    for (const Chunk& chunk : region.chunks) {
      const uint32_t size = chunk.end - chunk.start;
      std::optional<uint32_t> used;
      const Pad* previous = nullptr;
      for (const auto& [index, pad] : pads) {
        if (pad.target == chunk.end) {
          uint32_t start = chunk.start;
          if (previous && previous->target && *previous->target <= chunk.start)
            start += previous->at > *previous->target ? previous->at - *previous->target : 0;
          used = pad.at >= start ? pad.at - start : 0;
          break;
        }
        previous = &pad;
      }
      if (!used) {
        // No pad marks the chunk's end: count up to its last byte that is not 0.
        uint32_t last = chunk.start;
        for (uint32_t a = chunk.start; a < chunk.end && a - L::kImageBase < bytes.size(); ++a)
          if (bytes[a - L::kImageBase] != 0) last = a + 1;
        used = last - chunk.start;
      }
      regionUsed += std::min(*used, size);
      if (*used > size) regionOver += *used - size;
      if (region.chunks.size() > 1)
        chunks << "\n    " << span(chunk.start, chunk.end) << ": " << *used << " used, "
               << (*used > size ? 0 : size - *used) << " free";
    }
    report << "  " << region.name << " " << span(region.region.address, region.region.end()) << ": "
           << regionUsed + regionOver << " used, " << region.region.size - regionUsed << " free"
           << chunks.str() << "\n";
    if (regionOver > 0) {
      std::cerr << region.name << " region " << span(region.region.address, region.region.end())
                << " over by " << regionOver << (regionOver == 1 ? " byte" : " bytes") << "\n";
      failed = true;
    }
  }
  std::cout << "real-mode viewer, bytes of each code region:\n" << report.str();
  if (failed) return 1;

  if (bytes.size() != expected) {
    std::cerr << "viewer_code: the assembled viewer is " << bytes.size() << " bytes; it must cover "
              << span(L::kImageBase, L::kTextBase) << ", " << expected << " bytes\n";
    return 1;
  }
  // Nothing but code regions may hold bytes: the state bytes and every other
  // area come from the writer.
  std::vector<bool> code(expected, false);
  for (const CodeRegion& region : codeRegions())
    for (const Chunk& chunk : region.chunks)
      for (uint32_t a = chunk.start; a < chunk.end; ++a) code[a - L::kImageBase] = true;
  for (uint32_t i = 0; i < expected; ++i) {
    if (!code[i] && bytes[i] != 0) {
      std::cerr << "viewer_code: byte " << hex(i + L::kImageBase)
                << " lies outside the code regions and is not 0\n";
      return 1;
    }
  }

  std::ostringstream out;
  out << "// The assembled real-mode viewer, made at build time. Do not edit.\n"
         "#include \"core/viewer_code.h\"\n\nnamespace tildeshow::viewer_code {\n\nnamespace {\n";
  const std::pair<const char*, L::Region> arrays[] = {
      {"kEntry", L::kEntryCode}, {"kViewer", L::kViewerCode}, {"kCommand", L::kCommandCode}};
  for (const auto& [name, region] : arrays) {
    out << "const uint8_t " << name << "[" << region.size << "] = {";
    for (uint32_t i = 0; i < region.size; ++i) {
      out << (i % 16 == 0 ? "\n    " : " ") << byteHex(bytes[region.address - L::kImageBase + i])
          << ",";
    }
    out << "\n};\n";
  }
  out << "}  // namespace\n\n"
         "std::span<const uint8_t, layout::kEntryCode.size> entryCode() { return kEntry; }\n"
         "std::span<const uint8_t, layout::kViewerCode.size> viewerCode() { return kViewer; }\n"
         "std::span<const uint8_t, layout::kCommandCode.size> commandCode() { return kCommand; }\n"
         "\n}  // namespace tildeshow::viewer_code\n";
  std::ofstream file(argv[3], std::ios::binary);
  file << out.str();
  if (!file) {
    std::cerr << "viewer_code: cannot write " << argv[3] << "\n";
    return 2;
  }
  return 0;
}
