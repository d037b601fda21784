// The 8086 machine: DOS's loader, and each service handed to the
// PcMachine with the registers the BIOS and DOS use, on small programs of
// our own and on an image whose code regions hold the stand-in.

#include "machine/pc8086.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "host/files.h"
#include "image/image_layout.h"
#include "standin_code.h"
#include "support/scenario.h"
#include "support/test_host.h"
#include "test_programs.h"

namespace tildeshow::test {
namespace {

namespace L = layout;

// The test host with real files in a fresh folder, its clock at 0x1234, and
// keys that only a wait gets (no poll sees them).
struct FolderHost : TestHost {
  FolderHost() {
    fileSystem = &posixFiles;
    clock = 0x1234;
    environmentStrings = {"PATH=C:\\", "COMSPEC=C:\\CMD.COM"};
  }
  TemporaryFolder folder;
  PosixFiles posixFiles{folder.path()};
};

TEST(Pc8086, LoadsAnImageAsDosLoadsAnMzFile) {
  FolderHost host;
  PcMachine pc(host);
  Pc8086 m(pc);
  const std::vector<uint8_t> image = imageOf({"one", "two"});
  m.load(image, " A B");

  const uint16_t psp = m.programSegment();
  const Pc8086::Registers r = m.registers();
  // The header's SS = CS = -10h put every segment at the PSP, IP at 100h.
  EXPECT_EQ(r.cs, psp);
  EXPECT_EQ(r.ds, psp);
  EXPECT_EQ(r.es, psp);
  EXPECT_EQ(r.ss, psp);
  EXPECT_EQ(r.ip, L::header::kInitialIpValue);
  EXPECT_EQ(r.sp, L::header::kInitialSpValue);
  EXPECT_EQ(m.byte(psp, 0), 0xCD);
  EXPECT_EQ(m.byte(psp, 1), 0x20);
  EXPECT_EQ(m.bytes(psp, 0x5C, 12),
            std::vector<uint8_t>({0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(m.bytes(psp, 0x80, 6), std::vector<uint8_t>({4, ' ', 'A', ' ', 'B', '\r'}));
  const uint16_t env = static_cast<uint16_t>(m.byte(psp, 0x2C) | m.byte(psp, 0x2D) << 8);
  const std::string block("PATH=C:\\\0COMSPEC=C:\\CMD.COM\0\0", 29);
  const std::vector<uint8_t> stored = m.bytes(env, 0, block.size());
  EXPECT_EQ(std::string(stored.begin(), stored.end()), block);
  // The file's bytes after its header lie from PSP:100h on, and read back whole.
  EXPECT_EQ(m.bytes(psp, L::kTextBase, 5), std::vector<uint8_t>({'o', 'n', 'e', '\r', '\n'}));
  EXPECT_EQ(m.fileInMemory(), image);
}

TEST(Pc8086, RefusesWhatIsNotMz) {
  FolderHost host;
  PcMachine pc(host);
  Pc8086 m(pc);
  std::vector<uint8_t> bytes = imageOf({"x"});
  bytes[0] = 'Z';
  EXPECT_THROW(m.load(bytes), Pc8086Fault);
}

TEST(Pc8086, RunsTheStandInCodeOfAnImage) {
  std::vector<uint8_t> image = imageOf({"text"});
  const auto entry = standin::entryCode();
  const auto startup = standin::startupRoutine();
  std::copy(entry.begin(), entry.end(),
            image.begin() + (L::kEntryCode.address - L::kFileToAddress));
  std::copy(startup.begin(), startup.end(),
            image.begin() + (L::kViewerCode.address - L::kFileToAddress));
  FolderHost host;
  PcMachine pc(host);
  Pc8086 m(pc);
  m.load(image);
  m.run();
  EXPECT_TRUE(m.ended());
  EXPECT_EQ(pc.exitCode(), 0);
  EXPECT_EQ(rowBytes(cellsOf(pc), 0).substr(0, std::strlen(standin::kStartupLine)),
            standin::kStartupLine);
  EXPECT_EQ(pc.cursor(), (CursorPosition{1, 0}));
}

TEST(Pc8086, ServesEachCallWithTheRegistersOfTheBiosAndDos) {
  FolderHost host;
  host.later = {key::ch('q')};
  PcMachine pc(host);
  Pc8086 m(pc);
  m.load(mzOf(program("services")));
  m.run();

  EXPECT_EQ(pc.exitCode(), 0x2A);
  // Stored directly, moved by the BIOS, read back and copied by the program.
  EXPECT_EQ(pc.cell(1, 0), 0x1E41);
  EXPECT_EQ(pc.cell(2, 0), 0x1E41);
  EXPECT_EQ(pc.cell(3, 0), 0x7071);        // 'q'
  EXPECT_EQ(pc.character(3, 1), '0');      // no key waiting
  EXPECT_EQ(pc.character(3, 2), '0' + 9);  // both retrace bits, in vertical sync
  EXPECT_EQ(pc.cell(3, 3), host.clock);    // the tick count's low word, as it was read
  std::ifstream written(host.folder.path() / "OUT.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "written\r\n");
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].path, "C:\\PROG.COM");
  EXPECT_EQ(host.runs[0].tail, " /X Y");
  // Row 0 was blanked by the scroll; the DOS string went to the cursor there.
  std::string row0;
  for (int c = 0; c < 5; ++c) row0 += static_cast<char>(pc.character(0, c));
  EXPECT_EQ(row0, "done ");
}

// 0Fh gives the page shown in BH and the columns in AH, 05h shows another,
// and the program's stores land in the page shown.
TEST(Pc8086, ServesThePageShown) {
  FolderHost host;
  PcMachine pc(host, {.activePage = 1});
  Pc8086 m(pc);
  m.load(mzOf(program("pages")));
  m.run();
  EXPECT_EQ(pc.exitCode(), 0x10);
  EXPECT_EQ(pc.activePage(), 0);
  EXPECT_EQ(pc.cell(0, 0), 0x5003);

  FolderHost narrow;
  PcMachine pc2(narrow, {.videoMode = kModeText40Colour});
  Pc8086 m2(pc2);
  m2.load(mzOf(program("pages")));
  m2.run();
  EXPECT_EQ(pc2.exitCode(), 0x00);
  EXPECT_EQ(pc2.cell(0, 0), 0x2801);
}

TEST(Pc8086, FaultsStopTheRunAndAServicesExceptionComesThrough) {
  FolderHost host;
  PcMachine pc(host);
  Pc8086 m(pc);
  m.load(mzOf(program("unserved")));
  try {
    m.run();
    ADD_FAILURE() << "no fault";
  } catch (const Pc8086Fault& f) {
    EXPECT_NE(std::string(f.what()).find("INT 33h"), std::string::npos) << f.what();
  }
  EXPECT_EQ(pc.character(0, 0), 'b');  // what came before stayed

  FolderHost paged;
  PcMachine pc5(paged);
  Pc8086 m5(pc5);
  m5.load(mzOf(program("page_one")));
  try {
    m5.run();
    ADD_FAILURE() << "no fault";
  } catch (const Pc8086Fault& f) {
    EXPECT_NE(std::string(f.what()).find("function 02h on page 01h"), std::string::npos)
        << f.what();
  }

  FolderHost vectors;
  PcMachine pc4(vectors);
  Pc8086 m4(pc4);
  m4.load(mzOf(program("vector")));
  try {
    m4.run();
    ADD_FAILURE() << "no fault";
  } catch (const Pc8086Fault& f) {
    EXPECT_NE(std::string(f.what()).find("vector table at 084"), std::string::npos) << f.what();
  }

  FolderHost spinning;
  PcMachine pc3(spinning);
  Pc8086 m3(pc3);
  m3.load(mzOf(program("spin")));
  EXPECT_THROW(m3.run(), Pc8086Fault);

  FolderHost oneKey;
  oneKey.later = {key::ch('a')};
  PcMachine pc2(oneKey);
  Pc8086 m2(pc2);
  m2.load(mzOf(program("two_keys")));
  EXPECT_THROW(m2.run(), InputEnded);
  EXPECT_EQ(pc2.keyReads(), 2u);
  EXPECT_FALSE(m2.ended());
}

}  // namespace
}  // namespace tildeshow::test
