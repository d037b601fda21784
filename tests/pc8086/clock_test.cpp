// The 8088 clock model and the colour adapter's beam it drives: the clocks
// of a few instruction sequences against the timing tables' figures worked
// by hand, the status port's bits on the beam, and snow.

#include <gtest/gtest.h>

#include "machine/cga_beam.h"
#include "machine/pc8086.h"
#include "support/test_host.h"
#include "test_programs.h"

namespace tildeshow::test {
namespace {

struct ProgramRun {
  explicit ProgramRun(const std::string& name, uint8_t mode = kModeText80Colour)
      : pc(host, {.videoMode = mode}), m(pc) {
    m.load(mzOf(program(name)));
    m.run();
  }
  TestHost host;
  PcMachine pc;
  Pc8086 m;
};

// Each program starts with the queue empty and ends with INT 20h (71
// clocks, 8086's 51 and five words moved; ending the program costs nothing
// more). "q" is the queue's bytes after an instruction, "f" the clocks the
// fetch under way has had; a missing byte costs 4 less f.
TEST(Clock8088, CountsSequencesAsTheTimingTablesGiveThemWorkedByHand) {
  struct Case {
    const char* program;
    uint64_t clocks;
  };
  const Case cases[] = {
      // MOV AX,imm: 3 bytes fetched 12, 4 (bus free: q1)           16
      // ADD AX,BX: 1 byte missing 4, 3 (f3)                          23
      // MOV [addr],AX: 3 missing 12-3, 10+4 for the word; 8 on
      //   the bus, 6 free (q1 f2)                                   46
      // INT 20h: 1 missing 4-2, 71                                  119
      {"clocks_straight", 119},
      // MOV CX,3: 12, 4 (q1)                                          16
      // LOOP taken: 1 missing 4, 17, queue emptied                   37
      // LOOP taken: 2 missing 8, 17                                   62
      // LOOP not taken: 8, 5 (q1 f1)                                  75
      // INT 20h: 4-1, 71                                            149
      {"clocks_loop", 149},
      // MOV DI: 12, 4 (q1); MOV CX: 8, 4 (q1)                         28
      // REP STOSW, CX 4: 1 missing 4, 9 and the first word 10+4;
      //   2 bytes on the bus, 15 free (q4)                            55
      // three more words, 14 each                                     97
      // INT 20h: queued, 71                                         168
      {"clocks_repeat", 168},
      // MOV BX: 12, 4 (q1); MOV SI: 8, 4 (q1)                         28
      // MOV byte [BX+SI+4],7: 3 missing 12, 10 + EA 11 = 21 (q4)      61
      // MOV AL,5: queued, 4 (q3)                                      65
      // MUL byte [BX+SI+4]: queued, 79 (70-77's middle, and the
      //   byte's 6 more) + EA 11 = 90 (q4)                          155
      // MOV CL,3: 4 (q3)                                            159
      // SHL AX,CL: 8 + 4 x 3 = 20 (q4)                              179
      // CMP AX,280: 4 (q2)                                          183
      // JNE not taken: 4 (q1)                                       187
      // JE taken: 1 missing 4, 16, queue emptied                    207
      // INT 20h: 2 missing 8, 71                                    286
      {"clocks_operands", 286},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ProgramRun run(c.program);
    EXPECT_TRUE(run.m.ended());
    EXPECT_EQ(run.m.clocks(), c.clocks);
  }
}

TEST(CgaBeam, TheStatusBitsFollowTheBeamLineByLine) {
  using namespace cga;
  constexpr uint64_t kLine = kClocksPerLine;
  struct Case {
    uint64_t clock;
    uint8_t status;
  };
  const Case cases[] = {
      {0, 0},                    // line 0's first dot
      {213, 0},                  // dot 639, the last drawn
      {214, 1},                  // dot 642: horizontal retrace
      {kLine - 1, 1},            //
      {kLine, 0},                // line 1 draws
      {199 * kLine + 213, 0},    // the last drawn dot of the frame
      {200 * kLine, 1},          // the vertical blank
      {224 * kLine, 9},          // vertical sync
      {240 * kLine - 1, 9},      //
      {240 * kLine, 1},          // blank again
      {kClocksPerFrame - 1, 1},  //
      {kClocksPerFrame, 0},      // the next frame
  };
  for (const Case& c : cases) EXPECT_EQ(statusAt(c.clock), c.status) << "clock " << c.clock;

  // Where the BIOS's waits end.
  EXPECT_EQ(nextRetraceStart(0), 214u);
  EXPECT_EQ(nextRetraceStart(214), 518u);  // line 1's dot 642
  EXPECT_EQ(nextRetraceStart(200 * kLine), kClocksPerFrame + 214);
  EXPECT_EQ(nextVerticalSync(0), 224 * kLine);
  EXPECT_EQ(nextVerticalSync(224 * kLine + 5), 224 * kLine + 5);
  EXPECT_EQ(nextVerticalSync(240 * kLine), kClocksPerFrame + 224 * kLine);
}

TEST(Pc8086Beam, TheStatusPortShowsTheBeamAtTheClock) {
  // Read until vertical sync: it begins at line 224; the loop takes 44
  // clocks a read, and after the last read come 16 more and INT 20h.
  ProgramRun run("vertical_sync");
  EXPECT_GE(run.m.clocks(), 224 * cga::kClocksPerLine + 16 + 71);
  EXPECT_LT(run.m.clocks(), 224 * cga::kClocksPerLine + 44 + 16 + 71 + 8);
}

TEST(Pc8086Beam, AStoreWhileTheColourAdapterDrawsIsSnow) {
  ProgramRun colour("video_stores");
  EXPECT_EQ(colour.pc.cell(0, 0), 0x1E41);
  EXPECT_EQ(colour.pc.cell(0, 1), 0x1E42);
  // The first store, at once: the beam draws line 0. The second, after the
  // waits, falls in a retrace.
  EXPECT_EQ(colour.m.snowStores(), 1u);
  EXPECT_EQ(colour.m.firstSnow().rfind("row 0 column 0, stored at clock ", 0), 0u)
      << colour.m.firstSnow();

  // The monochrome adapter does not snow; in mode 7 a store into the colour
  // adapter's memory shows nowhere.
  ProgramRun mono("mono_stores", kModeText80Mono);
  EXPECT_EQ(mono.pc.cell(0, 0), 0x0741);
  EXPECT_EQ(mono.m.snowStores(), 0u);
}

}  // namespace
}  // namespace tildeshow::test
