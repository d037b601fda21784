// The names the write prompt hands on: DOS's printers and NUL, and the
// names Windows would take for a device.

#include "platform/dos_names.h"

#include <gtest/gtest.h>

namespace tildeshow::test {
namespace {

TEST(DosNames, PrintersAndNulInAnyCaseWithAColon) {
  const struct {
    const char* typed;
    DosDevice device;
  } cases[] = {
      {"LPT1", DosDevice::lpt1}, {"lpt2:", DosDevice::lpt2}, {"Prn", DosDevice::lpt1},
      {"nul  ", DosDevice::nul}, {"LPT3", DosDevice::none},  {"lpt1.txt", DosDevice::none},
      {"", DosDevice::none},
  };
  for (const auto& c : cases) EXPECT_EQ(dosDeviceOf(dosName(c.typed)), c.device) << c.typed;
  EXPECT_EQ(dosName("notes.txt   "), "notes.txt");
}

TEST(DosNames, WindowsDevicesAnywhereInTheLastPartOfAPath) {
  for (const char* device :
       {"CON", "con.txt", "Aux", "nul.", "COM1", "lpt9.log", "LPT0", "C:\\docs\\prn", "docs/conin$",
        "CONOUT$", "com\xC2\xB9", "\\\\.\\PhysicalDrive0", "\\\\?\\C:\\x.txt", "con .txt"})
    EXPECT_TRUE(windowsDeviceName(device)) << device;
  for (const char* file : {"notes.txt", "console.txt", "COM", "COM10", "my con.txt",
                           "con\\notes.txt", "\\\\server\\share\\file.txt", "auxiliary"})
    EXPECT_FALSE(windowsDeviceName(file)) << file;
}

}  // namespace
}  // namespace tildeshow::test
