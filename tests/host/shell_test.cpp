// The shell that runs commands and the environment offered with it.

#include "host/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tildeshow {
namespace {

TEST(Shell, EnvironmentNamesTheShellAsComspecFirst) {
  char path[] = "PATH=/usr/bin";
  // This inherited entry must be replaced, not kept: three strings are expected, the shell's first
  // and the others in their old order.
  char comspec[] = "COMSPEC=C:\\COMMAND.COM";
  char home[] = "HOME=/home/reader";
  char* env[] = {path, comspec, home, nullptr};
  EXPECT_EQ(offeredEnvironment("/bin/zsh", env),
            (std::vector<std::string>{"COMSPEC=/bin/zsh", "PATH=/usr/bin", "HOME=/home/reader"}));
  EXPECT_EQ(offeredEnvironment("/bin/sh", nullptr), std::vector<std::string>{"COMSPEC=/bin/sh"});
}

TEST(Shell, TheShellIsShellElseBinSh) {
  const char* saved = std::getenv("SHELL");
  // Copied at once, because the setenv calls below may make the pointer from getenv invalid.
  const std::string before = saved ? saved : "";
  setenv("SHELL", "/usr/bin/fish", 1);
  EXPECT_EQ(userShell(), "/usr/bin/fish");
  // An empty value counts the same as no variable.
  setenv("SHELL", "", 1);
  EXPECT_EQ(userShell(), "/bin/sh");
  unsetenv("SHELL");
  EXPECT_EQ(userShell(), "/bin/sh");
  if (saved) setenv("SHELL", before.c_str(), 1);
}

}  // namespace
}  // namespace tildeshow
