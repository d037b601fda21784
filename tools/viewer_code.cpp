// Assembles the real-mode viewer, checks it against the code regions of the
// layout, and writes its bytes as C++ for the image writer. The assembly
// covers the image from its first byte up to the text; code may sit only in
// the code regions (the main one is split by its two state bytes into three
// chunks), and every other byte must be 0: the writer fills those areas.
//
// The source names where each chunk's code begins and ends in a comment
// table at its top, one line a chunk: "; name 0xSTART .. 0xEND used: A .. B".
// Prints each region's bytes used and free. When code runs past a chunk,
// NASM's "TIMES value -N is negative" at the pad to the chunk's end gives the
// bytes over; the build fails naming the region and the count.
//
// Usage: viewer_code NASM INCLUDE_DIR SOURCE OUTPUT.cpp
// (the binary, its map, log and dependency file go beside OUTPUT.cpp)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_layout.h"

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

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The source's table: chunk start address -> its start and end labels.
std::map<uint32_t, std::pair<std::string, std::string>> chunkLabels(const std::string& source) {
  std::map<uint32_t, std::pair<std::string, std::string>> labels;
  const std::regex row(R"(^;.*(0x[0-9A-Fa-f]+) \.\. (0x[0-9A-Fa-f]+)\s+used: (\w+) \.\. (\w+))");
  for (const std::string& line : linesOf(source)) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      labels[static_cast<uint32_t>(std::stoul(m[1], nullptr, 16))] = {m[3], m[4]};
  }
  return labels;
}

// Label addresses from NASM's symbol map.
std::map<std::string, uint32_t> mapSymbols(const std::string& map) {
  std::map<std::string, uint32_t> symbols;
  const std::regex row(R"(^\s*([0-9A-Fa-f]+)\s+([0-9A-Fa-f]+)\s+(\w+)\s*$)");
  for (const std::string& line : linesOf(map)) {
    std::smatch m;
    if (std::regex_match(line, m, row))
      symbols[m[3]] = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
  }
  return symbols;
}

// The value of a pad's target: layout names and numbers joined by + and -.
std::optional<uint32_t> evaluate(const std::string& expression,
                                 const std::map<std::string, uint32_t>& defines) {
  const std::regex term(R"(\s*([+-]?)\s*(\w+)\s*)");
  int64_t value = 0;
  std::size_t at = 0;
  for (std::sregex_iterator it(expression.begin(), expression.end(), term), end; it != end; ++it) {
    if (static_cast<std::size_t>(it->position()) != at) return std::nullopt;
    at = static_cast<std::size_t>(it->position() + it->length());
    const std::string name = (*it)[2];
    int64_t v = 0;
    if (const auto d = defines.find(name); d != defines.end())
      v = d->second;
    else if (std::isdigit(static_cast<unsigned char>(name[0])))
      v = static_cast<int64_t>(std::stoul(name, nullptr, 0));
    else
      return std::nullopt;
    value += (*it)[1] == "-" ? -v : v;
  }
  if (at != expression.size()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::map<std::string, uint32_t> layoutDefines(const std::string& include) {
  std::map<std::string, uint32_t> defines;
  const std::regex row(R"(^%define (\w+) (0x[0-9A-Fa-f]+|\d+)$)");
  for (const std::string& line : linesOf(include)) {
    std::smatch m;
    if (std::regex_match(line, m, row))
      defines[m[1]] = static_cast<uint32_t>(std::stoul(m[2], nullptr, 0));
  }
  return defines;
}

const CodeRegion* regionEndingAt(const std::vector<CodeRegion>& regions, uint32_t address) {
  for (const CodeRegion& region : regions)
    for (const Chunk& chunk : region.chunks)
      if (chunk.end == address) return &region;
  return nullptr;
}

// NASM refused the source. Each pad that went negative lies at the end of a
// chunk; the code after a pad that ran over starts that much late, so the
// next pad's shortfall includes it.
void reportOverflow(const std::string& log, const std::filesystem::path& sourceDir,
                    const std::map<std::string, uint32_t>& defines) {
  const std::regex negative(R"(^([^:\s]+):(\d+): error: TIMES value -(\d+) is negative)");
  const std::regex pad(R"(^\s*padTo\s+(.+?)\s*(;.*)?$)");
  const std::vector<CodeRegion> regions = codeRegions();
  std::map<const CodeRegion*, uint32_t> over;
  uint32_t shift = 0;
  std::string lastFile;
  int lastLine = 0;
  for (const std::string& line : linesOf(log)) {
    std::smatch m;
    if (!std::regex_search(line, m, negative)) continue;
    const std::filesystem::path file = m[1].str();
    const int number = std::stoi(m[2]);
    const uint32_t shortfall = static_cast<uint32_t>(std::stoul(m[3]));
    // A pad between two failing ones that did not fail took the shift up.
    if (file.string() != lastFile || number != lastLine) {
      const std::vector<std::string> source =
          linesOf(readText(file.is_absolute() ? file : sourceDir / file.filename()));
      for (int n = lastLine + 1; n < number && file.string() == lastFile; ++n) {
        std::smatch p;
        if (n - 1 < static_cast<int>(source.size()) &&
            std::regex_match(source[static_cast<std::size_t>(n - 1)], p, pad))
          shift = 0;
      }
      std::smatch p;
      std::optional<uint32_t> target;
      if (number - 1 < static_cast<int>(source.size()) &&
          std::regex_match(source[static_cast<std::size_t>(number - 1)], p, pad))
        target = evaluate(p[1], defines);
      const CodeRegion* region = target ? regionEndingAt(regions, *target) : nullptr;
      if (region && shortfall > shift) over[region] += shortfall - shift;
      shift = shortfall;
      lastFile = file.string();
      lastLine = number;
    }
  }
  for (const auto& [region, bytes] : over)
    std::cerr << region->name << " region " << span(region->region.address, region->region.end())
              << " over by " << bytes << (bytes == 1 ? " byte" : " bytes") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: viewer_code NASM INCLUDE_DIR SOURCE OUTPUT.cpp\n";
    return 2;
  }
  const std::string nasm = argv[1];
  const std::filesystem::path includeDir = argv[2];
  const std::filesystem::path source = argv[3];
  const std::filesystem::path output = argv[4];
  const std::filesystem::path base = output.parent_path() / "realmode" / source.stem();
  std::filesystem::create_directories(base.parent_path());
  const std::filesystem::path bin = base.string() + ".bin";
  const std::filesystem::path map = base.string() + ".map";
  const std::filesystem::path log = base.string() + ".log";
  const std::filesystem::path pre = base.string() + ".pre";
  std::ofstream(pre) << "[map symbols " << map.string() << "]\n";
  std::filesystem::remove(map);
  const std::string nasmCommand = "'" + nasm + "' -f bin -I'" + includeDir.string() + "/' -I'" +
                                  source.parent_path().string() + "/' -p '" + pre.string() + "' '" +
                                  source.string() + "'";
  // The dependency list first (NASM's -MD leaves out the included files;
  // -M alone names them all), then the assembly itself.
  const std::string dependencies = nasmCommand + " -M -MF '" + base.string() + ".d' -MT '" +
                                   output.string() + "' 2> '" + log.string() + "'";
  const std::string command = nasmCommand + " -o '" + bin.string() + "' 2> '" + log.string() + "'";
  if (std::system(dependencies.c_str()) != 0) std::filesystem::remove(base.string() + ".d");
  const int status = std::system(command.c_str());
  const std::string messages = readText(log);
  std::cerr << messages;
  const std::map<std::string, uint32_t> defines =
      layoutDefines(readText(includeDir / "layout.inc"));
  if (status != 0) {
    reportOverflow(messages, source.parent_path(), defines);
    std::cerr << "viewer_code: NASM could not assemble " << source.string() << "\n";
    return 1;
  }

  std::ifstream in(bin, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const uint32_t expected = L::kTextBase - L::kImageBase;

  // Bytes used in each chunk, from the labels the source names for it (code
  // that ran over moves what follows, but not the distance between the two);
  // a chunk the table does not name counts up to its last byte that is not 0.
  // The table may stand in any file of the assembly: NASM's dependency list
  // names them all.
  std::string sources = readText(source);
  {
    std::istringstream dependencyList(readText(base.string() + ".d"));
    for (std::string word; dependencyList >> word;)
      if (word.size() > 4 && word.ends_with(".asm") && word != source.string())
        sources += "\n" + readText(word);
  }
  const auto labels = chunkLabels(sources);
  const auto symbols = mapSymbols(readText(map));
  std::ostringstream report;
  std::vector<std::pair<const char*, std::string>> misplaced;
  bool over = false;
  for (const CodeRegion& region : codeRegions()) {
    uint32_t regionUsed = 0;
    std::ostringstream chunks;
    for (const Chunk& chunk : region.chunks) {
      const uint32_t size = chunk.end - chunk.start;
      uint32_t used = 0;
      if (const auto l = labels.find(chunk.start); l != labels.end()) {
        const auto from = symbols.find(l->second.first);
        const auto to = symbols.find(l->second.second);
        if (from == symbols.end() || to == symbols.end()) {
          std::cerr << "viewer_code: the labels " << l->second.first << " and " << l->second.second
                    << " named for " << span(chunk.start, chunk.end) << " are not in the map\n";
          return 1;
        }
        if (from->second != chunk.start)
          misplaced.emplace_back(region.name, l->second.first + " is at " + hex(from->second) +
                                                  ", not at the start of its chunk " +
                                                  hex(chunk.start));
        used = to->second - from->second;
      } else {
        uint32_t last = chunk.start;
        for (uint32_t a = chunk.start; a < chunk.end && a - L::kImageBase < bytes.size(); ++a)
          if (bytes[a - L::kImageBase] != 0) last = a + 1;
        used = last - chunk.start;
      }
      regionUsed += used;
      chunks << "\n    " << span(chunk.start, chunk.end) << ": " << used << " used, "
             << (used > size ? 0 : size - used) << " free";
      if (used > size) {
        std::cerr << region.name << " region " << span(region.region.address, region.region.end())
                  << " over by " << used - size << (used - size == 1 ? " byte" : " bytes")
                  << (region.chunks.size() > 1 ? " in its part " + span(chunk.start, chunk.end)
                                               : std::string())
                  << "\n";
        over = true;
      }
    }
    report << "  " << region.name << " " << span(region.region.address, region.region.end()) << ": "
           << regionUsed << " used, "
           << (regionUsed > region.region.size ? 0 : region.region.size - regionUsed) << " free"
           << (region.chunks.size() > 1 ? chunks.str() : std::string()) << "\n";
  }
  std::cout << "real-mode viewer, bytes of each code region:\n" << report.str() << std::flush;
  if (over) return 1;
  for (const auto& [region, what] : misplaced) {
    std::cerr << "viewer_code: " << region << ": " << what << "\n";
    return 1;
  }
  if (bytes.size() != expected) {
    std::cerr << "viewer_code: the assembled viewer is " << bytes.size() << " bytes; it must cover "
              << span(L::kImageBase, L::kTextBase) << ", " << expected << " bytes\n";
    return 1;
  }

  // Nothing but code may hold bytes: the state bytes and every other area
  // come from the writer.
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
         "#include \"image/viewer_code.h\"\n\nnamespace tildeshow::viewer_code {\n\nnamespace {\n";
  const std::pair<const char*, L::Region> arrays[] = {
      {"kEntry", L::kEntryCode}, {"kViewer", L::kViewerCode}, {"kCommand", L::kCommandCode}};
  for (const auto& [name, region] : arrays) {
    out << "const uint8_t " << name << "[" << region.size << "] = {";
    for (uint32_t i = 0; i < region.size; ++i)
      out << (i % 16 == 0 ? "\n    " : " ") << byteHex(bytes[region.address - L::kImageBase + i])
          << ",";
    out << "\n};\n";
  }
  out << "}  // namespace\n\n"
         "std::span<const uint8_t, layout::kEntryCode.size> entryCode() { return kEntry; }\n"
         "std::span<const uint8_t, layout::kViewerCode.size> viewerCode() { return kViewer; }\n"
         "std::span<const uint8_t, layout::kCommandCode.size> commandCode() { return kCommand; }\n"
         "\n}  // namespace tildeshow::viewer_code\n";
  std::ofstream file(output, std::ios::binary);
  file << out.str();
  if (!file) {
    std::cerr << "viewer_code: cannot write " << output.string() << "\n";
    return 2;
  }
  return 0;
}
