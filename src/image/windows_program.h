#pragma once
// A document image with a Windows viewer behind it (make --windows): one
// file that DOS runs as the image and Windows as a console program.
//
//   [image: MZ header and program segment, as DOS loads it][zeros to the
//    next 512-byte page][PE header and section table][zeros][PE sections]
//
// DOS loads only the bytes the MZ header counts, the image, and never reads
// the header's field at 0x3C; Windows reads only that field of the DOS part,
// the offset of the PE header, and maps the file from offset 0 to the end of
// the PE's headers as one block. So the image's bytes stay as a plain
// image's but for that field, and every reader finds the image at offset 0.
// Windows maps the PE's sections right after that block, with no gap: the
// viewer is linked with its first section above the largest image
// (kWindowsFirstSection), and the block is padded to just below it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/native_trailer.h"

namespace tildeshow {

inline constexpr std::array<uint8_t, 4> kPeSignature = {'P', 'E', 0, 0};
inline constexpr uint32_t kDosPageBytes = 512;
// The PE header of a Windows file starts at the first 512-byte page boundary
// at or after the image's end, so at most here.
inline constexpr uint32_t kLargestWindowsHeader =
    (kLargestImageBytes + kDosPageBytes - 1) / kDosPageBytes * kDosPageBytes;
// The most of a file's start that says whether it is a Windows file, and
// holds its image when it is.
inline constexpr std::size_t kWindowsStartBytes = kLargestWindowsHeader + kPeSignature.size();
// The address (relative to the program's base) the Windows viewer's first
// section is linked at: above the block of the largest image and the PE's
// headers.
inline constexpr uint32_t kWindowsFirstSection = 0x11000;

// The bytes the MZ header says DOS loads: the image with its header.
uint32_t dosLoadedBytes(std::span<const uint8_t> header);

// What the start of a file says when a Windows program follows its image:
// its header's 0x3C field points at a PE signature at or after the bytes
// the MZ header counts.
struct WindowsProgram {
  uint32_t imageBytes = 0;    // the image with its header, from offset 0
  uint32_t headerOffset = 0;  // the PE header's file offset
};
// `start`: the file's first kWindowsStartBytes bytes (all of a shorter file).
std::optional<WindowsProgram> windowsProgramOf(std::span<const uint8_t> start);

// The file make --windows writes: the image with 0x3C set, then `program`
// (a PE console program, as linked, with no certificate or debug data) laid
// out behind it. Empty bytes and `error` set when the program cannot carry
// this image.
struct WindowsFile {
  std::vector<uint8_t> bytes;
  std::string error;
};
WindowsFile windowsExecutable(std::span<const uint8_t> image, std::span<const uint8_t> program);

}  // namespace tildeshow
