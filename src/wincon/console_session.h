#pragma once
// The Windows console while the viewer holds it. Opening saves what the
// console had (its active screen buffer with its size, window and cursor,
// the input and output modes, the title) and makes a screen buffer of the
// viewer's own active, 80x25, with the input giving raw key events; closing
// gives it all back, as the end of the program, Ctrl+Break, a Ctrl+C sent
// to the program and closing the console window all do (the handler runs on
// a thread of its own, restores, and ends the process). Ctrl+C typed at the
// keyboard is a key, as on the PC and in the terminal.

#include <memory>
#include <string>

namespace tildeshow {

class ConsoleSession {
 public:
  using Handle = void*;

  // Null with `error` set (one line) when there is no usable console: the
  // buffer cannot be made 80x25, say.
  static std::unique_ptr<ConsoleSession> open(std::string& error);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Handle input() const;   // the console's input (CONIN$), inheritable
  Handle screen() const;  // the viewer's screen buffer, inheritable

  // While a command runs it has the console's own input modes, and Ctrl+C
  // and Ctrl+Break are its alone.
  void beginCommand();
  void endCommand();

 private:
  ConsoleSession() = default;
};

// Gives the console back now if a session holds it (once; later calls do
// nothing). Safe from the control handler's thread.
void restoreConsole();

}  // namespace tildeshow
