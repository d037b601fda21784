#pragma once
// The small programs of our own that the 8086 machine's tests run
// (tests/pc8086/*.asm, assembled by the build).

#include <cstdint>
#include <string>
#include <vector>

namespace tildeshow::test {

// The assembled bytes of tests/pc8086/NAME.asm.
std::vector<uint8_t> program(const std::string& name);
// A flat program for offset 0x100 in an MZ file whose header makes every
// segment register the PSP, as a document image's header does.
std::vector<uint8_t> mzOf(const std::vector<uint8_t>& code);

}  // namespace tildeshow::test
