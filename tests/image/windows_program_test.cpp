// A Windows viewer behind an image: the file make --windows lays out from a
// linked program, and how the start of a file says it carries one.

#include "image/windows_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_fixture.h"

namespace tildeshow::test {
namespace {

uint32_t dword(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{word(b, at)} | uint32_t{word(b, at + 2)} << 16;
}
void putWord(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putDword(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  putWord(b, at, static_cast<uint16_t>(v));
  putWord(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A small PE32+ program as a linker lays it out: a DOS stub with its PE
// header at 0x80, two sections of recognisable bytes after 0x400 of
// headers, the first section at `firstSection`, and a .bss without data.
constexpr uint32_t kHeader = 0x80;
constexpr uint32_t kOptional = kHeader + 24;
constexpr uint32_t kSections = kOptional + 240;
std::vector<uint8_t> linkedProgram(uint32_t firstSection) {
  std::vector<uint8_t> p(0x400 + 0x400, 0);
  p[0] = 'M', p[1] = 'Z';
  putDword(p, 0x3C, kHeader);
  p[kHeader] = 'P', p[kHeader + 1] = 'E';
  putWord(p, kHeader + 4, 0x8664);
  putWord(p, kHeader + 6, 3);     // sections
  putWord(p, kHeader + 20, 240);  // optional header
  putWord(p, kOptional, 0x20B);
  putDword(p, kOptional + 32, 0x1000);  // section alignment
  putDword(p, kOptional + 36, 0x200);   // file alignment
  putDword(p, kOptional + 60, 0x400);   // size of headers
  putDword(p, kOptional + 108, 16);     // data directories
  const struct {
    uint32_t address, rawSize, raw;
  } sections[] = {{firstSection, 0x200, 0x400},
                  {firstSection + 0x1000, 0x200, 0x600},
                  {firstSection + 0x2000, 0, 0}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t s = kSections + 40 * i;
    putDword(p, s + 12, sections[i].address);
    putDword(p, s + 16, sections[i].rawSize);
    putDword(p, s + 20, sections[i].raw);
  }
  for (uint32_t i = 0x400; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
  return p;
}

TEST(WindowsProgram, TheImageStaysAsDosLoadsItAndThePeFollowsTheLargestImage) {
  const std::vector<uint8_t> program = linkedProgram(kWindowsFirstSection);
  for (const int lines : {3, 1000}) {
    SCOPED_TRACE(lines);
    // A small image, and one filling the segment to the limit make keeps.
    const int bytes = lines == 3 ? 40 : 0xFFF0 - 0x1768 - 2 * (lines + 1);
    const std::vector<uint8_t> image = build(textOf(lines, bytes), "windows").bytes;
    ASSERT_FALSE(image.empty());
    const WindowsFile made = windowsExecutable(image, program);
    ASSERT_EQ(made.error, "");
    const std::vector<uint8_t>& file = made.bytes;

    // The image's bytes but for 0x3C, zeros to the next 512-byte page, and
    // the PE header there.
    const uint32_t header = static_cast<uint32_t>((image.size() + 511) / 512 * 512);
    EXPECT_EQ(dword(file, 0x3C), header);
    std::vector<uint8_t> dosPart(file.begin(), file.begin() + static_cast<long>(image.size()));
    putDword(dosPart, 0x3C, 0);
    EXPECT_EQ(dosPart, image);
    EXPECT_EQ(dosLoadedBytes(file), image.size());
    for (std::size_t i = image.size(); i < header; ++i) ASSERT_EQ(file[i], 0) << i;
    EXPECT_EQ(std::string(file.begin() + header, file.begin() + header + 4),
              std::string("PE\0\0", 4));
    EXPECT_EQ(word(file, header + 4), 0x8664);
    EXPECT_EQ(word(file, header + 6), 3);
    // The headers' block ends where the sections follow without a gap.
    const uint32_t optional = header + (kOptional - kHeader);
    const uint32_t sizeOfHeaders = dword(file, optional + 60);
    EXPECT_EQ(sizeOfHeaders, 0x10200u);
    EXPECT_EQ((sizeOfHeaders + 0xFFF) / 0x1000 * 0x1000, kWindowsFirstSection);
    // Each section's data lies where its header now says, as linked.
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t raw = dword(file, header + (kSections - kHeader) + 40 * i + 20);
      EXPECT_EQ(raw, sizeOfHeaders + 0x200 * i);
      EXPECT_TRUE(std::equal(program.begin() + 0x400 + 0x200 * i,
                             program.begin() + 0x600 + 0x200 * i, file.begin() + raw));
    }
    EXPECT_EQ(dword(file, header + (kSections - kHeader) + 80 + 20), 0u) << "no data, no offset";
    EXPECT_EQ(file.size(), sizeOfHeaders + 0x400);

    const auto found = windowsProgramOf(std::span(file).first(kWindowsStartBytes));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->imageBytes, image.size());
    EXPECT_EQ(found->headerOffset, header);
  }
}

TEST(WindowsProgram, RefusesWhatItCannotLayOut) {
  const std::vector<uint8_t> image = build(textOf(3, 40), "windows").bytes;
  const WindowsFile once = windowsExecutable(image, linkedProgram(kWindowsFirstSection));
  ASSERT_EQ(once.error, "");
  std::vector<uint8_t> signedProgram = linkedProgram(kWindowsFirstSection);
  putDword(signedProgram, kOptional + 112 + 8 * 4 + 4, 0x100);  // a certificate table
  const struct {
    const char* what;
    std::vector<uint8_t> image, program;
    std::string error;
  } cases[] = {
      {"sections linked where the image lies", image, linkedProgram(0x1000), "sections start at"},
      {"an image that carries one already",
       std::vector<uint8_t>(once.bytes.begin(), once.bytes.begin() + 4096),
       linkedProgram(kWindowsFirstSection), "not a plain document image"},
      {"a signed program", image, signedProgram, "certificate or debug data"},
      {"not a program", image, bytesOf(std::string(600, 'x')), "no MZ header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowsFile made = windowsExecutable(c.image, c.program);
    EXPECT_TRUE(made.bytes.empty());
    EXPECT_NE(made.error.find(c.error), std::string::npos) << made.error;
  }
}

TEST(WindowsProgram, OnlyAPeSignatureAfterTheCountedImageMakesAWindowsFile) {
  const std::vector<uint8_t> image = build(textOf(3, 40), "windows").bytes;
  const std::vector<uint8_t> file =
      windowsExecutable(image, linkedProgram(kWindowsFirstSection)).bytes;
  const uint32_t header = dword(file, 0x3C);
  std::vector<uint8_t> intoImage = file;
  putDword(intoImage, 0x3C, 0x100);  // inside the image
  intoImage[0x100] = 'P', intoImage[0x101] = 'E', intoImage[0x102] = 0, intoImage[0x103] = 0;
  std::vector<uint8_t> noSignature = file;
  noSignature[header] = 'N';
  std::vector<uint8_t> pastTheStart = file;
  putDword(pastTheStart, 0x3C, static_cast<uint32_t>(kWindowsStartBytes));
  const struct {
    const char* what;
    const std::vector<uint8_t>& file;
    bool windows;
  } cases[] = {
      {"made by make --windows", file, true},
      {"a plain image", image, false},
      {"0x3C pointing into the image", intoImage, false},
      {"no PE signature there", noSignature, false},
      {"a header past what the start holds", pastTheStart, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::span<const uint8_t> all(c.file);
    EXPECT_EQ(windowsProgramOf(all.first(std::min(all.size(), kWindowsStartBytes))).has_value(),
              c.windows);
  }
}

}  // namespace
}  // namespace tildeshow::test
