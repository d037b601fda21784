// Prints the NASM include of the image layout: a %define for every constant
// of platform/text_screen.h (kScreenColumns, kColourVideoSegment, ...),
// platform/text_bytes.h (bytes_kCarriageReturn, ...) and image/image_layout.h
// with the value the compiler gives it (a Region X gives X_address and
// X_size; header fields are prefixed header_), then the scan code of every
// key of the PC's key table (kScanEsc, kScanPgUp, ...), the scan codes some
// key gives (kGivenScanCodeBits) and the command numbers (kCommandQuit,
// ...), so that the 8086 viewer names the screen, keys, commands and bytes
// as the C++ one does.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "image/image_layout.h"
#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "platform/text_screen.h"

namespace {

namespace L = tildeshow::layout;

// The name without the project's and the layout's namespaces, a nested one
// kept as a prefix: tildeshow::layout::header::kPages is header_kPages,
// tildeshow::bytes::kTab bytes_kTab, tildeshow::kScreenRows kScreenRows.
std::string nasmName(std::string_view qualified) {
  for (const std::string_view outer : {"tildeshow::", "layout::"})
    if (qualified.starts_with(outer)) qualified.remove_prefix(outer.size());
  std::string name(qualified);
  for (std::size_t at; (at = name.find("::")) != std::string::npos;) name.replace(at, 2, "_");
  return name;
}

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%04X", value);
  return buffer;
}

void emit(std::ostream& out, const std::string& name, const L::Region& region) {
  out << "%define " << name << "_address " << hex(region.address) << "\n";
  out << "%define " << name << "_size " << region.size << "\n";
}

template <typename T>
requires std::is_integral_v<T>
void emit(std::ostream& out, const std::string& name, T value) {
  out << "%define " << name << " " << hex(static_cast<uint32_t>(value)) << "\n";
}

// A text as a NASM backquoted string, which takes C escapes.
template <std::size_t N>
void emit(std::ostream& out, const std::string& name, const char (&text)[N]) {
  out << "%define " << name << " `";
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '`' || byte == '\\') {
      out << '\\' << text[i];
    } else if (byte < 0x20 || byte >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out << buffer;
    } else {
      out << text[i];
    }
  }
  out << "`\n";
}

template <std::size_t N>
void emit(std::ostream& out, const std::string& name, const uint8_t (&bytes)[N]) {
  out << "%define " << name << " ";
  for (std::size_t i = 0; i < N; ++i) out << (i ? ", " : "") << hex(bytes[i]);
  out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layout_inc OUTPUT\n";
    return 2;
  }
  std::ostringstream out;
  out << "; The image layout for the real-mode viewer, made at build time from\n"
         "; platform/text_screen.h, platform/text_bytes.h and image/image_layout.h.\n"
         "; realmode/layout.inc.sample is a copy for readers. Do not edit.\n";
#define X(constant) emit(out, nasmName(#constant), constant);
#include "layout_names.inc"
#undef X
  for (const tildeshow::PcKeyRow& row : tildeshow::kPcKeys)
    emit(out, "kScan" + std::string(row.name), row.plain);
  // The scan codes some key gives (keyGivesScanCode), a bit each from bit 0
  // of the first byte, up to the byte of the last one.
  std::size_t givenBytes = 0;
  uint8_t givenBits[tildeshow::kGivenScanCodes.size() / 8] = {};
  for (std::size_t code = 0; code < tildeshow::kGivenScanCodes.size(); ++code) {
    if (!tildeshow::kGivenScanCodes[code]) continue;
    givenBits[code / 8] = static_cast<uint8_t>(givenBits[code / 8] | 1 << (code % 8));
    givenBytes = code / 8 + 1;
  }
  emit(out, "kGivenScanCodeBytes", givenBytes);
  out << "%define kGivenScanCodeBits ";
  for (std::size_t i = 0; i < givenBytes; ++i) out << (i ? ", " : "") << hex(givenBits[i]);
  out << "\n";
  // The command numbers, as kCommand<name>.
  using C = L::CommandNumber;
  const std::pair<const char*, C> commands[] = {
      {"LabelJump", C::labelJump},
      {"Left", C::left},
      {"Right", C::right},
      {"Home", C::home},
      {"End", C::end},
      {"Quit", C::quit},
      {"PageUp", C::pageUp},
      {"PageDown", C::pageDown},
      {"Down", C::down},
      {"Up", C::up},
      {"Write", C::write},
      {"Find", C::find},
      {"ContinueFind", C::continueFind},
      {"GoToLine", C::goToLine},
      {"ScrollForward", C::scrollForward},
      {"ScrollBackward", C::scrollBackward},
  };
  static_assert(std::size(commands) == static_cast<std::size_t>(C::count));
  for (const auto& [name, number] : commands)
    emit(out, std::string("kCommand") + name, static_cast<uint8_t>(number));
  // Written only when it changes, so that NASM runs again only then.
  const std::string text = out.str();
  {
    std::ifstream old(argv[1], std::ios::binary);
    std::ostringstream was;
    was << old.rdbuf();
    if (old && was.str() == text) return 0;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << text;
  if (!file) {
    std::cerr << "layout_inc: cannot write " << argv[1] << "\n";
    return 2;
  }
  return 0;
}
