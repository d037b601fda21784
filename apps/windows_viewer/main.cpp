// The Windows console viewer that make --windows puts behind a document
// image: it reads the image at the start of its own file (the bytes the MZ
// header counts, which Windows maps but never runs) and shows it in the
// console, as the image shows itself on DOS. It reads no arguments.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command_consent.h"
#include "image/document_image.h"
#include "image/windows_program.h"
#include "platform/cp437_text.h"
#include "platform/pc_machine.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"
#include "wincon/console_host.h"
#include "wincon/console_session.h"
#include "wincon/windows_files.h"

namespace tildeshow {
namespace {

struct Refused {
  std::string line;
};

void writeTo(DWORD which, const std::string& bytes) {
  DWORD wrote = 0;
  WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

// The image at the start of this program's own file.
std::vector<uint8_t> ownImage() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Refused{"cannot find the running program's file"};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Refused{"cannot read the running program's file"};
  std::vector<uint8_t> start(kWindowsStartBytes);
  std::size_t have = 0;
  for (DWORD got = 1; have < start.size() && got > 0; have += got)
    if (!ReadFile(file, start.data() + have, static_cast<DWORD>(start.size() - have), &got,
                  nullptr))
      break;
  CloseHandle(file);
  start.resize(have);
  const auto program = windowsProgramOf(start);
  if (!program) throw Refused{"this viewer carries no document image"};
  start.resize(program->imageBytes);
  return start;
}

int show(const DocumentImage& image) {
  // Into a pipe or a file, as a pager does: the text, not a screen.
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    writeTo(STD_OUTPUT_HANDLE, cp437ToUtf8(image.text()));
    return 0;
  }
  std::string error;
  const auto session = ConsoleSession::open(error);
  if (!session) throw Refused{error};
  WindowsFiles files;
  // A document's commands are asked about before each runs, as in the terminal.
  ConsoleHost host(*session, files, CommandPolicy::ask);
  PcMachine::Settings settings;
  settings.videoMode = kModeText80Colour;
  PcMachine machine(host, settings);
  host.attach(machine);
  ViewerState state = ViewerState::fromImage(image);
  Viewer v{image, state, machine};
  int status = 0;
  try {
    status = run(v);
  } catch (const InputEnded&) {
    status = 0;  // the console went away: nothing more to show
  }
  host.present();
  return status;
}

}  // namespace
}  // namespace tildeshow

int main() {
  using namespace tildeshow;
  try {
    ImageReadResult read = DocumentImage::read(ownImage());
    if (!read.image) throw Refused{"the carried document: " + read.error};
    return show(*read.image);
  } catch (const Refused& refused) {
    writeTo(STD_ERROR_HANDLE, "tildeshow: " + refused.line + "\r\n");
    return 2;
  }
}
