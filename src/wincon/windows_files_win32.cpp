#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dos_names.h"
#include "wincon/windows_files.h"
#include "wincon/windows_text.h"

namespace tildeshow {
namespace {

std::string failureText(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disk full";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "no such folder";
    case ERROR_WRITE_PROTECT:
      return "write-protected";
    default:
      return "Windows error " + std::to_string(error);
  }
}

// Every byte, or as many as went before a failure.
std::size_t writeAll(HANDLE file, std::span<const uint8_t> data, DWORD& error) {
  std::size_t stored = 0;
  while (stored < data.size()) {
    DWORD wrote = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(data.size() - stored, 1 << 20));
    if (!WriteFile(file, data.data() + stored, ask, &wrote, nullptr) || wrote == 0) {
      error = GetLastError();
      break;
    }
    stored += wrote;
  }
  return stored;
}

}  // namespace

struct WindowsFiles::OpenFile {
  enum class Kind { discard, printer, temporary, inPlace } kind = Kind::discard;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring target;
  std::wstring temporary;
  bool targetExists = false;
  bool failed = false;
  DWORD error = 0;
  // In place: the old size and the bytes written over, to put back.
  LARGE_INTEGER oldSize{};
  std::vector<uint8_t> overwritten;
  uint64_t position = 0;

  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!temporary.empty()) DeleteFileW(temporary.c_str());
  }
};

WindowsFiles::WindowsFiles() = default;
// A file never closed did not get all its bytes: each OpenFile's end
// abandons it, and an old file stays as it was.
WindowsFiles::~WindowsFiles() = default;

std::optional<int> WindowsFiles::begin(std::string_view typed, bool inPlace) {
  const std::string name = dosName(typed);
  auto file = std::make_unique<OpenFile>();
  const DosDevice device = dosDeviceOf(name);
  if (device == DosDevice::lpt1 || device == DosDevice::lpt2) {
    file->kind = OpenFile::Kind::printer;
    file->handle = CreateFileW(device == DosDevice::lpt1 ? L"\\\\.\\LPT1" : L"\\\\.\\LPT2",
                               GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) {
      failure_ = "no printer on that port";
      return std::nullopt;
    }
  } else if (device == DosDevice::none) {
    if (name.empty() || windowsDeviceName(name)) {
      failure_ = name.empty() ? "no name" : "a device, not a file";
      return std::nullopt;
    }
    file->target = wideOf437(name);
    const DWORD attributes = GetFileAttributesW(file->target.c_str());
    file->targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    if (file->targetExists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      failure_ = "a folder, not a file";
      return std::nullopt;
    }
    if (file->targetExists && (attributes & FILE_ATTRIBUTE_READONLY)) {
      failure_ = "the file is read-only";
      return std::nullopt;
    }
    if (inPlace) {
      file->kind = OpenFile::Kind::inPlace;
      file->handle = CreateFileW(file->target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
      // Beside the target, so that the rename stays on its volume.
      file->kind = OpenFile::Kind::temporary;
      const std::size_t slash = file->target.find_last_of(L"\\/:");
      std::wstring folder = slash == std::wstring::npos ? L"." : file->target.substr(0, slash + 1);
      wchar_t temporary[MAX_PATH + 1] = {};
      if (GetTempFileNameW(folder.c_str(), L"ts", 0, temporary) != 0) {
        file->temporary = temporary;
        file->handle = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      }
    }
    if (file->handle == INVALID_HANDLE_VALUE) {
      failure_ = failureText(GetLastError());
      return std::nullopt;
    }
    // Only a file on a disk: a name that reached a pipe or a device is not one.
    if (GetFileType(file->handle) != FILE_TYPE_DISK) {
      failure_ = "a device, not a file";
      return std::nullopt;
    }
    if (inPlace && !GetFileSizeEx(file->handle, &file->oldSize)) {
      failure_ = failureText(GetLastError());
      return std::nullopt;
    }
  }
  failure_.clear();
  const int handle = nextHandle_++;
  open_.emplace(handle, std::move(file));
  return handle;
}

std::optional<int> WindowsFiles::create(std::string_view name) {
  return begin(name, false);
}

std::optional<int> WindowsFiles::open(std::string_view name) {
  return begin(name, true);
}

std::size_t WindowsFiles::write(int handle, std::span<const uint8_t> data) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return 0;
  OpenFile& file = *found->second;
  if (file.kind == OpenFile::Kind::discard) return data.size();
  if (file.failed) return 0;
  if (file.kind == OpenFile::Kind::inPlace) {
    // What lies where the bytes go, kept to put back.
    const uint64_t old = static_cast<uint64_t>(file.oldSize.QuadPart);
    if (file.position < old) {
      const std::size_t keep =
          static_cast<std::size_t>(std::min<uint64_t>(old - file.position, data.size()));
      const std::size_t at = file.overwritten.size();
      file.overwritten.resize(at + keep);
      DWORD got = 0;
      if (!ReadFile(file.handle, file.overwritten.data() + at, static_cast<DWORD>(keep), &got,
                    nullptr) ||
          got != keep) {
        file.failed = true;
        file.error = GetLastError();
        failure_ = failureText(file.error);
        return 0;
      }
      LARGE_INTEGER back{};
      back.QuadPart = static_cast<LONGLONG>(file.position);
      SetFilePointerEx(file.handle, back, nullptr, FILE_BEGIN);
    }
  }
  DWORD error = 0;
  const std::size_t stored = writeAll(file.handle, data, error);
  file.position += stored;
  if (stored < data.size()) {
    file.failed = true;
    file.error = error;
    failure_ = failureText(error);
  }
  return stored;
}

void WindowsFiles::close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  OpenFile& file = *found->second;
  switch (file.kind) {
    case OpenFile::Kind::discard:
    case OpenFile::Kind::printer:
      break;
    case OpenFile::Kind::temporary: {
      if (file.failed || !FlushFileBuffers(file.handle)) {
        if (!file.failed) failure_ = failureText(GetLastError());
        break;  // the temporary file goes; an old file stays whole
      }
      CloseHandle(file.handle);
      file.handle = INVALID_HANDLE_VALUE;
      // An old file keeps its attributes and security, as ReplaceFile does.
      const bool placed = file.targetExists
                              ? ReplaceFileW(file.target.c_str(), file.temporary.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                              : MoveFileExW(file.temporary.c_str(), file.target.c_str(),
                                            MOVEFILE_WRITE_THROUGH) != 0;
      if (placed)
        file.temporary.clear();
      else
        failure_ = failureText(GetLastError());
      break;
    }
    case OpenFile::Kind::inPlace: {
      if (file.failed) {
        // The old bytes back over what was written, and the old length.
        LARGE_INTEGER start{};
        SetFilePointerEx(file.handle, start, nullptr, FILE_BEGIN);
        DWORD error = 0;
        writeAll(file.handle, file.overwritten, error);
        SetFilePointerEx(file.handle, file.oldSize, nullptr, FILE_BEGIN);
      }
      // The file ends where the text ends.
      SetEndOfFile(file.handle);
      break;
    }
  }
  open_.erase(found);
}

std::string WindowsFiles::takeFailure() {
  return std::exchange(failure_, {});
}

}  // namespace tildeshow
