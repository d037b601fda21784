#include "host/shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tildeshow {
namespace {

bool startsWithSlashC(std::string_view tail) {
  return tail.size() >= 3 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') && tail[2] == ' ';
}

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string userShell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

std::vector<std::string> offeredEnvironment(const std::string& shell, char** env) {
  std::vector<std::string> strings = {"COMSPEC=" + shell};
  for (char** e = env; e != nullptr && *e != nullptr; ++e)
    if (std::strncmp(*e, "COMSPEC=", 8) != 0) strings.emplace_back(*e);
  return strings;
}

std::vector<std::string> programArguments(const std::string& shell, std::string_view path,
                                          std::string_view tail) {
  if (startsWithSlashC(tail)) return {shell, "-c", std::string(tail.substr(3))};
  std::vector<std::string> argv = {std::string(path)};
  for (std::string& w : splitWords(tail)) argv.push_back(std::move(w));
  return argv;
}

void runAndWait(const std::vector<std::string>& argv, int terminal, void (*running)(pid_t)) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Handing the terminal over and taking it back from a background group
  // would stop us with SIGTTOU.
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  const bool foreground = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (foreground) tcsetpgrp(terminal, getpid());
    // A document read from a pipe leaves standard input at its end: the
    // command reads the keyboard, as on DOS, from the terminal.
    if (terminal >= 0 && terminal != STDIN_FILENO && !isatty(STDIN_FILENO))
      dup2(terminal, STDIN_FILENO);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (child > 0) {          // one that cannot be started is as if it had run
    setpgid(child, child);  // whichever side comes first
    if (foreground) tcsetpgrp(terminal, child);
    if (running != nullptr) running(child);
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(child, &status, WUNTRACED);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || !WIFSTOPPED(status)) break;
      // Stopped from the terminal: we stop with it, so that the shell has
      // the terminal; continued, we hand it back to the command.
      if (foreground) tcsetpgrp(terminal, getpgrp());
      raise(SIGTSTP);
      if (foreground) tcsetpgrp(terminal, child);
      kill(-child, SIGCONT);
    }
    if (running != nullptr) running(0);
    if (foreground) tcsetpgrp(terminal, getpgrp());
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace tildeshow
