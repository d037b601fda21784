// What the browser host makes of a name typed at the write prompt, and the
// screen it shows in place of a command.

#include "web/web_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_machine.h"

namespace tildeshow::web {
namespace {

TEST(WebOutput, NamesAtTheWritePrompt) {
  struct Case {
    const char* name;
    OutputKind kind;
    const char* download;
  };
  const Case cases[] = {
      {"notes.txt", OutputKind::download, "notes.txt"},
      {"C:\\DOCS\\READ.ME", OutputKind::download, "READ.ME"},
      {"a/b/c.txt", OutputKind::download, "c.txt"},
      {"LPT1", OutputKind::print, "LPT1"},
      {"lpt2", OutputKind::print, "lpt2"},
      {"prn.txt", OutputKind::print, "prn.txt"},
      {"c:\\lpt1", OutputKind::print, "lpt1"},
      {"LPT1:", OutputKind::print, "document.txt"},
      {"lpt3.log", OutputKind::print, "lpt3.log"},
      {"nul", OutputKind::discard, "nul"},
      {"NUL.DAT", OutputKind::discard, "NUL.DAT"},
      {"NULL", OutputKind::download, "NULL"},
      {"con", OutputKind::discard, "con"},
      {"A:\\AUX.TXT", OutputKind::discard, "AUX.TXT"},
      {"COM1", OutputKind::discard, "COM1"},
      {"com4:", OutputKind::discard, "document.txt"},
      {"COM5", OutputKind::download, "COM5"},
      {"CONFIG.SYS", OutputKind::download, "CONFIG.SYS"},
      // The name's bytes as the screen shows them; control bytes left out.
      {"x\x01\xE9\x7F\xBF.txt", OutputKind::download, "x\u0398\u2510.txt"},
      {"\x01\x1F", OutputKind::download, "document.txt"},
      {"", OutputKind::refused, "document.txt"},
      {"C:", OutputKind::refused, "document.txt"},
      {"..", OutputKind::refused, ".."},
      {"docs\\", OutputKind::refused, "document.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outputKindOf(c.name), c.kind) << c.name;
    EXPECT_EQ(downloadNameOf(c.name), c.download) << c.name;
  }
}

// A machine to write on; nothing here waits or reads a file.
class QuietHost final : public Host, public HostFiles {
 public:
  std::optional<KeyEvent> pollKey() override { return std::nullopt; }
  std::optional<KeyEvent> waitKey() override { return std::nullopt; }
  uint32_t ticksSinceMidnight() override { return 0; }
  void idle() override {}
  HostFiles& files() override { return *this; }
  void runProgram(std::string_view, std::span<const uint8_t>) override {}
  std::vector<std::string> environment() override { return {}; }
  std::optional<int> create(std::string_view) override { return std::nullopt; }
  std::optional<int> open(std::string_view) override { return std::nullopt; }
  std::size_t write(int, std::span<const uint8_t>) override { return 0; }
  void close(int) override {}
};

std::string rowText(const PcMachine& m, int row) {
  std::string text;
  for (int c = 0; c < kScreenColumns; ++c) text += static_cast<char>(m.character(row, c));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// On the cleared screen: the command without the interpreter's switch (a
// "$" in it shown too), the reason on the next line, and the cursor at the
// start of the line after, where the viewer's continue message goes.
TEST(WebOutput, RefusedCommandScreen) {
  QuietHost host;
  PcMachine machine(host);
  machine.scrollWindowDown(0, 0x1F, ScreenWindow{0, 0, 24, 79});
  machine.setCursorPosition(0, 0);
  const std::string tail = "/c echo 5$ > out";
  showRefusedCommand(machine,
                     std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()));
  EXPECT_EQ(rowText(machine, 0), "echo 5$ > out");
  EXPECT_EQ(rowText(machine, 1), std::string(kCommandsDoNotRun));
  EXPECT_EQ(machine.cursor(), (CursorPosition{2, 0}));
  EXPECT_EQ(machine.attribute(1, 0), 0x1F);

  // A tail without the switch is shown whole.
  machine.setCursorPosition(5, 0);
  const std::string plain = "/xy";
  showRefusedCommand(machine,
                     std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
  EXPECT_EQ(rowText(machine, 5), "/xy");
}

}  // namespace
}  // namespace tildeshow::web
