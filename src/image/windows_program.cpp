#include "image/windows_program.h"

#include <algorithm>

namespace tildeshow {
namespace {

namespace L = layout;

// PE/COFF offsets: from the signature, the COFF header; from the optional
// header (PE32+), its fields; a section header's fields.
constexpr uint32_t kCoffHeader = 4;
constexpr uint32_t kCoffSections = 2;
constexpr uint32_t kCoffSymbolTable = 8;
constexpr uint32_t kCoffOptionalSize = 16;
constexpr uint32_t kCoffBytes = 20;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kOptSectionAlignment = 32;
constexpr uint32_t kOptFileAlignment = 36;
constexpr uint32_t kOptSizeOfHeaders = 60;
constexpr uint32_t kOptCheckSum = 64;
constexpr uint32_t kOptDirectoryCount = 108;
constexpr uint32_t kOptDirectories = 112;
constexpr uint32_t kCertificateDirectory = 4;
constexpr uint32_t kDebugDirectory = 6;
constexpr uint32_t kSectionBytes = 40;
constexpr uint32_t kSectionAddress = 12;
constexpr uint32_t kSectionRawSize = 16;
constexpr uint32_t kSectionRawData = 20;

uint32_t roundUp(uint32_t value, uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

uint16_t word16(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t word32(std::span<const uint8_t> b, std::size_t at) {
  return uint32_t{word16(b, at)} | uint32_t{word16(b, at + 2)} << 16;
}
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool mzAt(std::span<const uint8_t> b) {
  return b.size() >= L::kHeaderBytes && b[0] == 'M' && b[1] == 'Z';
}

bool peAt(std::span<const uint8_t> b, uint32_t at) {
  return at <= b.size() && b.size() - at >= kPeSignature.size() &&
         std::equal(kPeSignature.begin(), kPeSignature.end(), b.begin() + at);
}

// The checksum Windows computes for an image (CheckSumMappedFile): 16-bit
// words summed with the carry folded in, the field itself read as 0, plus
// the file's length.
uint32_t peChecksum(const std::vector<uint8_t>& file, std::size_t field) {
  uint64_t sum = 0;
  for (std::size_t at = 0; at < file.size(); at += 2) {
    if (at == field || at == field + 2) continue;
    sum += at + 1 < file.size() ? word16(file, at) : file[at];
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + file.size());
}

// The program's layout, as the linker left it.
struct PeLayout {
  uint32_t header = 0;    // the signature's file offset
  uint32_t optional = 0;  // the optional header's
  uint32_t sections = 0;  // the section table's
  uint32_t sectionCount = 0;
  uint32_t headersEnd = 0;  // just after the section table
  uint32_t sizeOfHeaders = 0;
  uint32_t fileAlignment = 0;
  uint32_t sectionAlignment = 0;
  uint32_t firstSection = 0;  // the lowest section address
};

std::string readLayout(std::span<const uint8_t> p, PeLayout& pe) {
  if (!mzAt(p)) return "no MZ header";
  pe.header = word32(p, L::header::kWindowsHeader);
  if (!peAt(p, pe.header)) return "no PE signature where its MZ header points";
  const uint32_t coff = pe.header + kCoffHeader;
  if (p.size() < coff + kCoffBytes) return "its COFF header is cut short";
  pe.sectionCount = word16(p, coff + kCoffSections);
  pe.optional = coff + kCoffBytes;
  pe.sections = pe.optional + word16(p, coff + kCoffOptionalSize);
  pe.headersEnd = pe.sections + kSectionBytes * pe.sectionCount;
  if (p.size() < pe.headersEnd || p.size() < pe.optional + kOptDirectories)
    return "its headers are cut short";
  if (word16(p, pe.optional) != kPe32PlusMagic) return "not a 64-bit (PE32+) program";
  if (word32(p, coff + kCoffSymbolTable) != 0) return "it carries a symbol table (strip it)";
  const uint32_t directories = word32(p, pe.optional + kOptDirectoryCount);
  for (const uint32_t d : {kCertificateDirectory, kDebugDirectory}) {
    const uint32_t at = pe.optional + kOptDirectories + 8 * d;
    if (d < directories && at + 8 <= pe.sections && word32(p, at + 4) != 0)
      return "it carries certificate or debug data, which lie at file offsets";
  }
  pe.fileAlignment = word32(p, pe.optional + kOptFileAlignment);
  pe.sectionAlignment = word32(p, pe.optional + kOptSectionAlignment);
  pe.sizeOfHeaders = word32(p, pe.optional + kOptSizeOfHeaders);
  if (pe.fileAlignment == 0 || pe.sectionAlignment == 0 || pe.sizeOfHeaders < pe.headersEnd ||
      pe.sizeOfHeaders > p.size() || pe.sizeOfHeaders % pe.fileAlignment != 0)
    return "its alignments or header size do not agree";
  pe.firstSection = UINT32_MAX;
  for (uint32_t i = 0; i < pe.sectionCount; ++i) {
    const uint32_t s = pe.sections + kSectionBytes * i;
    pe.firstSection = std::min(pe.firstSection, word32(p, s + kSectionAddress));
    if (word32(p, s + kSectionRawSize) != 0 && word32(p, s + kSectionRawData) < pe.sizeOfHeaders)
      return "a section's data lies inside its headers";
  }
  if (pe.sectionCount == 0) return "it has no sections";
  return {};
}

}  // namespace

uint32_t dosLoadedBytes(std::span<const uint8_t> header) {
  if (header.size() < L::kHeaderBytes) return 0;
  const uint32_t pages = word16(header, L::header::kPages);
  const uint32_t lastPage = word16(header, L::header::kLastPageBytes) % kDosPageBytes;
  if (pages == 0) return 0;
  return pages * kDosPageBytes - (lastPage == 0 ? 0 : kDosPageBytes - lastPage);
}

std::optional<WindowsProgram> windowsProgramOf(std::span<const uint8_t> start) {
  if (!mzAt(start)) return std::nullopt;
  WindowsProgram program;
  program.headerOffset = word32(start, L::header::kWindowsHeader);
  program.imageBytes = dosLoadedBytes(start);
  // A plain image holds 0 there; a field that points into the image is
  // none of ours.
  if (program.headerOffset == 0 || program.imageBytes < L::kHeaderBytes ||
      program.headerOffset < program.imageBytes || !peAt(start, program.headerOffset))
    return std::nullopt;
  return program;
}

WindowsFile windowsExecutable(std::span<const uint8_t> image, std::span<const uint8_t> program) {
  WindowsFile file;
  if (!mzAt(image) || word32(image, L::header::kWindowsHeader) != 0 ||
      image.size() > kLargestImageBytes) {
    file.error = "not a plain document image";
    return file;
  }
  PeLayout pe;
  if (std::string why = readLayout(program, pe); !why.empty()) {
    file.error = "the Windows viewer is not one this version can carry: " + why;
    return file;
  }
  // The block Windows maps from offset 0: the image, the PE's headers at the
  // next page, and zeros up to where the sections follow without a gap.
  const uint32_t header = roundUp(static_cast<uint32_t>(image.size()), kDosPageBytes);
  const uint32_t headersEnd = header + (pe.headersEnd - pe.header);
  const uint32_t belowFirst =
      pe.firstSection > pe.sectionAlignment ? pe.firstSection - pe.sectionAlignment + 1 : 0;
  const uint32_t sizeOfHeaders = roundUp(std::max(headersEnd, belowFirst), pe.fileAlignment);
  if (sizeOfHeaders > pe.firstSection) {
    file.error = "the Windows viewer's sections start at " + std::to_string(pe.firstSection) +
                 ", inside the " + std::to_string(sizeOfHeaders) + " bytes of image and headers";
    return file;
  }
  std::vector<uint8_t>& out = file.bytes;
  out.assign(image.begin(), image.end());
  out.resize(header, 0);
  out.insert(out.end(), program.begin() + pe.header, program.begin() + pe.headersEnd);
  out.resize(sizeOfHeaders, 0);
  out.insert(out.end(), program.begin() + pe.sizeOfHeaders, program.end());

  // Every file offset in the headers moves with the sections' data.
  const uint32_t shift = sizeOfHeaders - pe.sizeOfHeaders;
  const uint32_t moved = header - pe.header;
  put32(out, L::header::kWindowsHeader, header);
  put32(out, pe.optional + moved + kOptSizeOfHeaders, sizeOfHeaders);
  for (uint32_t i = 0; i < pe.sectionCount; ++i) {
    const uint32_t at = pe.sections + moved + kSectionBytes * i + kSectionRawData;
    if (const uint32_t raw = word32(out, at); raw != 0) put32(out, at, raw + shift);
  }
  const uint32_t checksum = pe.optional + moved + kOptCheckSum;
  put32(out, checksum, peChecksum(out, checksum));
  return file;
}

}  // namespace tildeshow
