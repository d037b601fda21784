// The Windows console viewer that make --windows puts behind a document
// image: it reads the image at the start of its own file (the bytes the MZ
// header counts, which Windows maps but never runs) and shows it in the
// console, as the image shows itself on DOS. It reads no arguments.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/command_consent.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "image/windows_program.h"
#include "platform/cp437_text.h"
#include "platform/pc_machine.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"
#include "wincon/console_host.h"
#include "wincon/console_session.h"
#include "wincon/windows_files.h"
#include "wincon/windows_text.h"

namespace tildeshow {
namespace {

struct Refused {
  std::string line;
};

void writeTo(DWORD which, const std::string& bytes) {
  DWORD wrote = 0;
  WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

// This program's own file.
std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Refused{"cannot find the running program's file"};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The image a file starts with: the bytes its MZ header counts when a
// Windows program follows them, else a plain image whole. None: the file
// cannot be read or carries neither.
std::optional<std::vector<uint8_t>> imageAtStartOf(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // As much as the larger of the two can be, and one byte more.
  std::vector<uint8_t> start(std::max(kWindowsStartBytes, kLargestImageBytes) + 1);
  std::size_t have = 0;
  for (DWORD got = 1; have < start.size() && got > 0; have += got)
    if (!ReadFile(file, start.data() + have, static_cast<DWORD>(start.size() - have), &got,
                  nullptr))
      break;
  CloseHandle(file);
  start.resize(have);
  if (const auto program = windowsProgramOf(start)) {
    start.resize(program->imageBytes);
    return start;
  }
  if (have > kLargestImageBytes) return std::nullopt;
  return start;
}

// The image at the start of this program's own file.
std::vector<uint8_t> ownImage() {
  std::optional<std::vector<uint8_t>> image = imageAtStartOf(ownPath());
  if (!image) throw Refused{"this viewer carries no document image"};
  return std::move(*image);
}

// The documents of a book beside this program, which is its contents.
std::optional<std::vector<uint8_t>> besideThisProgram(std::string_view name) {
  const std::wstring own = ownPath();
  const std::size_t slash = own.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : own.substr(0, slash + 1);
  return imageAtStartOf(folder + wideOf437(name));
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
  // A part of the book: a viewer of its own in the same console, as DOS
  // runs it in the contents' place.
  PartsInPlace parts(BookParts(image, besideThisProgram),
                     [&machine](const DocumentImage& part) { runDocument(part, machine); });
  host.showPartsWith(&parts);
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
