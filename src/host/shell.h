#pragma once
// Running a command the way DOS's command interpreter would, on a POSIX
// system: the user's shell stands in for COMMAND.COM.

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

// Runs a program and waits for it; the child gets the default signal actions
// and an open signal mask. One that cannot be started counts as run.
void runAndWait(const std::vector<std::string>& argv);

}  // namespace tildeshow
