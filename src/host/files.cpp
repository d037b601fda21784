// Files and printer devices for the emulated PC on a POSIX system.

#include "host/files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace tildeshow {

namespace {

enum class Device { none, lpt1, lpt2, nul };

// LPT1, LPT2, PRN and NUL in any case, with an optional trailing colon.
Device deviceOf(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string upper;
  for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (upper == "LPT1" || upper == "PRN") return Device::lpt1;
  if (upper == "LPT2") return Device::lpt2;
  if (upper == "NUL") return Device::nul;
  return Device::none;
}

std::vector<std::string> splitOnSpaces(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// write(2) until every byte is stored or it fails; a printer that has gone
// away must not end the program with SIGPIPE.
std::size_t writeAll(int fd, std::span<const uint8_t> data, bool isPipe) {
  sigset_t pipeOnly, previous;
  if (isPipe) {
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  }
  std::size_t stored = 0;
  bool brokenPipe = false;
  while (stored < data.size()) {
    const ssize_t n = ::write(fd, data.data() + stored, data.size() - stored);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      brokenPipe = n < 0 && errno == EPIPE;
      break;
    }
    stored += static_cast<std::size_t>(n);
  }
  if (isPipe) {
    if (brokenPipe) {
      // Take the pending SIGPIPE before unblocking it.
      const timespec none{0, 0};
      while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  return stored;
}

// Starts the print command, run without a shell, with its standard input on a
// new pipe; its own output is dropped, since the screen belongs to the viewer.
// False: it could not be started.
bool startPrinter(const std::string& commandLine, int& fd, pid_t& pid) {
  std::vector<std::string> words = splitOnSpaces(commandLine);
  if (words.empty()) words = {"lp"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  if (failed != 0) {
    ::close(pipeEnds[1]);
    return false;
  }
  fd = pipeEnds[1];
  return true;
}

}  // namespace

struct PosixFiles::OpenFile {
  enum class Kind { discard, printer, file, replacement } kind = Kind::discard;
  int fd = -1;
  pid_t printer = -1;
  // A replacement: the temporary file written, renamed over `target` on a
  // clean close.
  std::filesystem::path temporary;
  std::filesystem::path target;
  bool shortWrite = false;

  // Ends the file; a replacement is committed only when `commit` holds and
  // every byte reached it.
  void finish(bool commit) {
    if (kind == Kind::replacement) {
      bool good = commit && !shortWrite && ::fsync(fd) == 0;
      if (::close(fd) != 0) good = false;
      if (good && ::rename(temporary.c_str(), target.c_str()) == 0) return;
      ::unlink(temporary.c_str());
      return;
    }
    if (fd >= 0) ::close(fd);
    if (printer > 0) {
      int status = 0;
      while (::waitpid(printer, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

PrinterCommands PrinterCommands::fromEnvironment() {
  PrinterCommands commands;
  if (const char* lpt1 = std::getenv("TILDESHOW_LPT1")) commands.lpt1 = lpt1;
  if (const char* lpt2 = std::getenv("TILDESHOW_LPT2")) commands.lpt2 = lpt2;
  return commands;
}

PosixFiles::PosixFiles(std::filesystem::path folder, PrinterCommands printers)
    : folder_(std::move(folder)), printers_(std::move(printers)) {}

PosixFiles::~PosixFiles() {
  // A file never closed did not get all its bytes: an old file stays as it was.
  for (auto& [handle, file] : open_) file->finish(false);
}

std::optional<int> PosixFiles::create(std::string_view name) {
  std::unique_ptr<OpenFile> file;
  const Device device = deviceOf(name);
  if (device == Device::nul) {
    file = std::make_unique<OpenFile>();
  } else if (device != Device::none) {
    int fd = -1;
    pid_t pid = -1;
    if (!startPrinter(device == Device::lpt1 ? printers_.lpt1 : printers_.lpt2, fd, pid))
      return std::nullopt;
    file = std::make_unique<OpenFile>();
    file->kind = OpenFile::Kind::printer;
    file->fd = fd;
    file->printer = pid;
  } else if (!name.empty()) {
    std::filesystem::path path = folder_ / std::filesystem::path(std::string(name));
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      // Replace through a temporary file beside the real one (through a
      // symbolic link, beside its target), so a failed write loses nothing.
      std::error_code ec;
      std::filesystem::path target = std::filesystem::canonical(path, ec);
      if (ec) return std::nullopt;
      std::string pattern =
          (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
      const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd < 0) return std::nullopt;
      if (::fchmod(fd, existing.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return std::nullopt;
      }
      file = std::make_unique<OpenFile>();
      file->kind = OpenFile::Kind::replacement;
      file->fd = fd;
      file->temporary = pattern;
      file->target = target;
    } else {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) return std::nullopt;
      file = std::make_unique<OpenFile>();
      file->kind = OpenFile::Kind::file;
      file->fd = fd;
    }
  }
  if (!file) return std::nullopt;
  const int handle = nextHandle_++;
  open_.emplace(handle, std::move(file));
  return handle;
}

std::optional<int> PosixFiles::open(std::string_view name) {
  if (deviceOf(name) != Device::none) return create(name);
  if (name.empty()) return std::nullopt;
  const std::filesystem::path path = folder_ / std::filesystem::path(std::string(name));
  // Read and write, at the beginning, nothing shortened.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto file = std::make_unique<OpenFile>();
  file->kind = OpenFile::Kind::file;
  file->fd = fd;
  const int handle = nextHandle_++;
  open_.emplace(handle, std::move(file));
  return handle;
}

std::size_t PosixFiles::write(int handle, std::span<const uint8_t> data) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return 0;
  OpenFile& file = *found->second;
  if (file.kind == OpenFile::Kind::discard) return data.size();
  const std::size_t stored = writeAll(file.fd, data, file.kind == OpenFile::Kind::printer);
  if (stored < data.size()) file.shortWrite = true;
  return stored;
}

void PosixFiles::close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  found->second->finish(true);
  open_.erase(found);
}

}  // namespace tildeshow
