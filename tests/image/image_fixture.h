#pragma once
// Small helpers for the image tests: texts made of lines, and images of them.

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_writer.h"

namespace tildeshow::test {

inline std::vector<uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// A text of `lines` CR LF lines with `bytes` bytes in all (CR LF included);
// every line but the last has the same length.
inline std::vector<uint8_t> textOf(int lines, int bytes) {
  const int content = bytes - 2 * lines;
  const int each = content / lines;
  std::vector<uint8_t> text;
  static const uint8_t kCycle[] = {'A', 'b', ' ', 0xB0, 0xB1, 0xB2, 0xDB, 0xFE, '7', '.'};
  for (int i = 0; i < lines; ++i) {
    const int length = i + 1 < lines ? each : content - each * (lines - 1);
    for (int k = 0; k < length; ++k) text.push_back(kCycle[(i + k) % sizeof kCycle]);
    text.push_back('\r');
    text.push_back('\n');
  }
  return text;
}

inline ImageBuild build(std::vector<uint8_t> text, const std::string& title) {
  ImageSource source;
  source.text = std::move(text);
  source.title = bytesOf(title);
  return buildImage(source);
}

inline uint16_t word(const std::vector<uint8_t>& file, std::size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

}  // namespace tildeshow::test
