#pragma once
// A prompt's buffer as the image lays it out: a maximum-length byte, that many
// characters and a NUL terminator, with NUL in every position after the text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tildeshow {

template <std::size_t N>
struct FieldBuffer {
  // bytes[0] is maxLength, bytes[1..N] the characters, bytes[N + 1] the terminator.
  std::array<uint8_t, N + 2> bytes{static_cast<uint8_t>(N)};

  uint8_t maxLength() const { return bytes[0]; }
  uint8_t& at(std::size_t position) { return bytes[1 + position]; }
  uint8_t at(std::size_t position) const { return bytes[1 + position]; }
  std::span<uint8_t> raw() { return bytes; }
  std::span<const uint8_t> raw() const { return bytes; }
  // The characters before the first NUL.
  std::string text() const {
    std::string s;
    for (std::size_t i = 0; i < maxLength() && at(i) != 0; ++i)
      s.push_back(static_cast<char>(at(i)));
    return s;
  }
  // The FieldBuffer form: the text, then NUL in every position to the terminator.
  bool wellFormed() const {
    std::size_t i = 0;
    while (i < maxLength() && at(i) != 0) ++i;
    for (; i <= maxLength(); ++i)
      if (at(i) != 0) return false;
    return true;
  }
};

}  // namespace tildeshow
