#pragma once
// The PC's text screen as the viewer finds it: 80x25 cells in one of the
// 80-column text modes, the adapter's video memory and its CRT status port.
// The 8086 viewer takes the same names from the generated layout include.

#include <cstdint>

namespace tildeshow {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Video modes as BIOS video function 0Fh gives them. The viewer draws only
// on the three of 80 columns.
inline constexpr uint8_t kModeText40Grey = 0;  // 40x25 text, colour burst off
inline constexpr uint8_t kModeText40Colour = 1;
inline constexpr uint8_t kModeText80Grey = 2;  // 80x25 text, colour burst off
inline constexpr uint8_t kModeText80Colour = 3;
inline constexpr uint8_t kModeText80Mono = 7;  // the monochrome adapter's

// Text video memory and the CRT status port: the colour adapter's, and the
// monochrome one's (mode 7).
inline constexpr uint16_t kColourVideoSegment = 0xB800;
inline constexpr uint16_t kMonoVideoSegment = 0xB000;
inline constexpr uint16_t kColourStatusPort = 0x03DA;
inline constexpr uint16_t kMonoStatusPort = 0x03BA;
// Status port bits: bit 0 is set while the display is not drawing (a
// horizontal or vertical retrace), when video memory may be stored into
// without snow; bit 3 during the colour adapter's vertical retrace.
inline constexpr uint8_t kStatusRetraceBit = 0x01;
inline constexpr uint8_t kStatusVerticalRetraceBit = 0x08;

}  // namespace tildeshow
