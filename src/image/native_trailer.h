#pragma once
// A self-displaying executable for this machine: a copy of tildeshow with a
// document image appended and a trailer that marks it:
//   [executable][image][image length, 4 bytes little-endian][kNativeMagic, 16 bytes]

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tildeshow {

inline constexpr std::array<uint8_t, 16> kNativeMagic = {'T', 'I', 'L', 'D', 'E', 'S', 'H', 'O',
                                                         'W', '-', 'I', 'M', 'A', 'G', 'E', 0};
inline constexpr std::size_t kNativeTrailerBytes = 4 + kNativeMagic.size();

// The image a file carries after its executable, if it carries one.
std::optional<std::span<const uint8_t>> appendedImage(std::span<const uint8_t> file);
// The trailer to write after an image of the given size.
std::vector<uint8_t> nativeTrailer(uint32_t imageBytes);

}  // namespace tildeshow
