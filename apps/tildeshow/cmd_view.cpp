// tildeshow view: shows a document image in the terminal.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "front_end.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "view.h"

namespace tildeshow::cli {

CommandPolicy commandPolicyOf(const std::string& name) {
  if (name == "allow") return CommandPolicy::allow;
  if (name == "deny") return CommandPolicy::deny;
  return CommandPolicy::ask;
}

int viewImageBytes(std::span<const uint8_t> bytes, const std::string& name,
                   CommandPolicy commands) {
  // A self-displaying executable: its document is the image it carries.
  const auto carried = appendedImage(bytes);
  const auto image = carried ? *carried : bytes;
  ImageReadResult read = DocumentImage::read(std::vector<uint8_t>(image.begin(), image.end()));
  if (!read.image) throw UsageError(name + ": " + read.error);
  return showDocument(*read.image, commands);
}

int viewFile(const std::string& path, CommandPolicy commands) {
  return viewImageBytes(readFile(path, path), path, commands);
}

std::optional<std::vector<uint8_t>> ownAppendedImage() {
  // Only the trailer is read first, so a plain tildeshow does not read itself whole.
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> result;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::vector<uint8_t> trailer(kNativeTrailerBytes);
  if (size >= static_cast<off_t>(kNativeTrailerBytes) &&
      ::pread(fd, trailer.data(), trailer.size(), size - static_cast<off_t>(trailer.size())) ==
          static_cast<ssize_t>(trailer.size()) &&
      std::equal(kNativeMagic.begin(), kNativeMagic.end(), trailer.begin() + 4)) {
    const uint32_t imageBytes = uint32_t{trailer[0]} | uint32_t{trailer[1]} << 8 |
                                uint32_t{trailer[2]} << 16 | uint32_t{trailer[3]} << 24;
    const off_t tail = static_cast<off_t>(imageBytes + kNativeTrailerBytes);
    if (tail <= size) {
      std::vector<uint8_t> bytes(static_cast<size_t>(tail));
      if (::pread(fd, bytes.data(), bytes.size(), size - tail) ==
          static_cast<ssize_t>(bytes.size()))
        if (const auto image = appendedImage(bytes))
          result = std::vector<uint8_t>(image->begin(), image->end());
    }
  }
  ::close(fd);
  return result;
}

void addViewCommand(CLI::App& app, int& exitStatus) {
  auto* view = app.add_subcommand("view", "Show a document image in the terminal");
  struct Options {
    std::string file;
    std::string commands = "ask";
  };
  auto options = std::make_shared<Options>();
  view->add_option("--commands", options->commands,
                   "What a document's commands may do: ask before each, allow, or deny")
      ->check(CLI::IsMember({"ask", "allow", "deny"}));
  view->add_option("FILE", options->file, "The document image (or self-displaying executable)")
      ->required();
  view->callback([options, &exitStatus] {
    exitStatus = viewFile(options->file, commandPolicyOf(options->commands));
  });
}

}  // namespace tildeshow::cli
