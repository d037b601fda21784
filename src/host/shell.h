#pragma once
// Running a command the way DOS's command interpreter would, on a POSIX
// system: the user's shell stands in for COMMAND.COM.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tildeshow {

// The shell that runs commands: $SHELL, else /bin/sh.
std::string userShell();
// The environment the machine offers: COMSPEC naming the shell first, then
// the process environment (without any COMSPEC of its own).
std::vector<std::string> offeredEnvironment(const std::string& shell, char** environ);

// The argument list for a program started with a DOS command tail: "/C text"
// runs the text in the shell, anything else runs the program with the tail's
// words.
std::vector<std::string> programArguments(const std::string& shell, std::string_view path,
                                          std::string_view tail);

// Runs a program and waits for it. It runs in a process group of its own,
// the terminal's foreground group while it runs (when we hold the terminal):
// the terminal's interrupt and stop keys reach it and not us, and a viewer
// that has to end meanwhile can hang up the whole command. `running` hears
// the child's process id while it runs, and 0 after. The child gets the
// default signal actions and an open signal mask, and the terminal as its
// standard input when ours is not one (a document read from a pipe). One that cannot be started
// counts as run.
void runAndWait(const std::vector<std::string>& argv, int terminal, void (*running)(pid_t));

}  // namespace tildeshow
