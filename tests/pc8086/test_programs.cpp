// The 8086 machine's test programs, read from the build and made MZ files.

#include "test_programs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "image/image_layout.h"

namespace tildeshow::test {

namespace L = layout;

std::vector<uint8_t> program(const std::string& name) {
  std::ifstream in(std::string(TILDESHOW_TEST_PROGRAMS) + "/" + name + ".bin", std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> mzOf(const std::vector<uint8_t>& code) {
  std::vector<uint8_t> file(L::kHeaderBytes, 0);
  auto put = [&](std::size_t at, uint16_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const std::size_t total = L::kHeaderBytes + code.size();
  put(0, 'M' | 'Z' << 8);
  put(L::header::kLastPageBytes, static_cast<uint16_t>(total % 512));
  put(L::header::kPages, static_cast<uint16_t>((total + 511) / 512));
  put(L::header::kHeaderParagraphsField, L::kHeaderParagraphs);
  put(L::header::kInitialSs, L::header::kInitialSsValue);
  put(L::header::kInitialSp, L::header::kInitialSpValue);
  put(L::header::kInitialIp, L::header::kInitialIpValue);
  put(L::header::kInitialCs, L::header::kInitialCsValue);
  put(L::header::kRelocationTable, L::header::kRelocationTableValue);
  file.insert(file.end(), code.begin(), code.end());
  return file;
}

}  // namespace tildeshow::test
