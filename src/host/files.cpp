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
#include <ctime>
#include <utility>

#include "platform/dos_names.h"

extern char** environ;

namespace tildeshow {

namespace {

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
std::size_t writeToPrinter(int fd, std::span<const uint8_t> data) {
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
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
  if (brokenPipe) {
    // Take the pending SIGPIPE before unblocking it.
    const timespec none{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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

// DOS's reading of a name, with a backslash separating folders.
std::string posixName(std::string_view typed) {
  std::string name = dosName(typed);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

struct PosixFiles::OpenFile {
  enum class Kind { discard, printer, file } kind = Kind::discard;
  int fd = -1;
  pid_t printer = -1;
  bool shortWrite = false;
  std::unique_ptr<FileWriter> writer;

  // Ends the printer's command; false when it failed or did not take
  // everything.
  bool finishPrinter() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (printer <= 0) return true;
    int status = 0;
    while (::waitpid(printer, &status, 0) < 0 && errno == EINTR) {
    }
    printer = -1;
    return !shortWrite && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  // A file never closed did not get all its bytes: its writer abandons it,
  // and an old file stays as it was.
  for (auto& [handle, file] : open_) file->finishPrinter();
}

std::optional<int> PosixFiles::begin(std::string_view typed, WriteTarget::Replace replace) {
  const std::string name = posixName(typed);
  auto file = std::make_unique<OpenFile>();
  const DosDevice device = dosDeviceOf(name);
  if (device == DosDevice::nul) {
    file->kind = OpenFile::Kind::discard;
  } else if (device != DosDevice::none) {
    int fd = -1;
    pid_t pid = -1;
    if (!startPrinter(device == DosDevice::lpt1 ? printers_.lpt1 : printers_.lpt2, fd, pid)) {
      failure_ = "no print command";
      return std::nullopt;
    }
    file->kind = OpenFile::Kind::printer;
    file->fd = fd;
    file->printer = pid;
  } else {
    const std::string path = name.empty() ? name : (folder_ / name).string();
    WriteTarget target;
    target.replace = replace;
    file->kind = OpenFile::Kind::file;
    file->writer = FileWriter::begin(path, target, failure_);
    if (!file->writer) return std::nullopt;
  }
  failure_.clear();
  const int handle = nextHandle_++;
  open_.emplace(handle, std::move(file));
  return handle;
}

std::optional<int> PosixFiles::create(std::string_view name) {
  return begin(name, WriteTarget::Replace::byRename);
}

std::optional<int> PosixFiles::open(std::string_view name) {
  return begin(name, WriteTarget::Replace::inPlace);
}

std::size_t PosixFiles::write(int handle, std::span<const uint8_t> data) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return 0;
  OpenFile& file = *found->second;
  switch (file.kind) {
    case OpenFile::Kind::discard:
      return data.size();
    case OpenFile::Kind::printer: {
      const std::size_t stored = writeToPrinter(file.fd, data);
      if (stored < data.size()) file.shortWrite = true;
      return stored;
    }
    case OpenFile::Kind::file: {
      const std::size_t stored = file.writer->write(data);
      if (stored < data.size()) failure_ = file.writer->failure();
      return stored;
    }
  }
  return 0;
}

void PosixFiles::close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  OpenFile& file = *found->second;
  if (file.kind == OpenFile::Kind::printer && !file.finishPrinter()) {
    failure_ = "the print command failed";
  } else if (file.kind == OpenFile::Kind::file) {
    const std::string why = file.writer->commit();
    if (!why.empty()) failure_ = why;
  }
  open_.erase(found);
}

std::string PosixFiles::takeFailure() {
  return std::exchange(failure_, {});
}

}  // namespace tildeshow
