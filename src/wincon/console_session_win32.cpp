#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>

#include "platform/text_screen.h"
#include "wincon/console_session.h"

namespace tildeshow {
namespace {

// What the console had when the viewer took it, given back once. The
// control handler reads it from another thread: it is set before the
// handler is installed and changed only under the lock.
struct Saved {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE original = INVALID_HANDLE_VALUE;  // the buffer that was active
  HANDLE screen = INVALID_HANDLE_VALUE;    // ours
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  CONSOLE_CURSOR_INFO cursor{};
  std::wstring title;
  bool held = false;
};
Saved g_saved;
CRITICAL_SECTION g_lock;
// Made before main, so that restoreConsole works at any time.
const struct LockMade {
  LockMade() { InitializeCriticalSection(&g_lock); }
} g_lockMade;
std::atomic<bool> g_commandRunning{false};

// Keys as events, nothing echoed or edited, Ctrl+C a key, and no
// selection with the mouse (quick edit would stop the viewer while a
// selection is up).
constexpr DWORD kViewerInputMode = ENABLE_EXTENDED_FLAGS;
// The status of a process ended by Ctrl+C or Ctrl+Break, as Windows gives it.
constexpr UINT kControlExit = 0xC000013A;

void restoreHeld() {
  if (!g_saved.held) return;
  g_saved.held = false;
  SetConsoleMode(g_saved.input, g_saved.inputMode);
  SetConsoleActiveScreenBuffer(g_saved.original);
  // Its size and window as they were, should making ours have changed the
  // console window: the window within the buffer both before and after.
  SetConsoleWindowInfo(g_saved.original, TRUE, &g_saved.buffer.srWindow);
  SetConsoleScreenBufferSize(g_saved.original, g_saved.buffer.dwSize);
  SetConsoleWindowInfo(g_saved.original, TRUE, &g_saved.buffer.srWindow);
  SetConsoleMode(g_saved.original, g_saved.outputMode);
  SetConsoleCursorInfo(g_saved.original, &g_saved.cursor);
  SetConsoleCursorPosition(g_saved.original, g_saved.buffer.dwCursorPosition);
  SetConsoleTitleW(g_saved.title.c_str());
  FlushConsoleInputBuffer(g_saved.input);
}

BOOL WINAPI onControl(DWORD event) {
  // A command that runs has the keys; its end gives them back.
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_commandRunning.load()) return TRUE;
  restoreConsole();
  // The console is closing or the session ending: Windows ends the process
  // when the handler returns.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    return FALSE;
  ExitProcess(kControlExit);
}

HANDLE inheritable(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

// Our buffer as 80x25 with the window over all of it: the window is made
// no larger than the buffer first, which Windows requires of every size.
bool sizeScreen(HANDLE screen) {
  const COORD size{kScreenColumns, kScreenRows};
  const SMALL_RECT whole{0, 0, kScreenColumns - 1, kScreenRows - 1};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  SMALL_RECT window = info.srWindow;
  if (window.Right - window.Left + 1 > kScreenColumns ||
      window.Bottom - window.Top + 1 > kScreenRows) {
    window = {0, 0,
              static_cast<SHORT>(std::min<int>(window.Right - window.Left, kScreenColumns - 1)),
              static_cast<SHORT>(std::min<int>(window.Bottom - window.Top, kScreenRows - 1))};
    SetConsoleWindowInfo(screen, TRUE, &window);
  }
  SetConsoleScreenBufferSize(screen, size);
  SetConsoleWindowInfo(screen, TRUE, &whole);
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  // A terminal that sizes the console itself may keep it larger: the
  // viewer then draws in its top left corner.
  return info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
         info.srWindow.Right >= kScreenColumns - 1 && info.srWindow.Bottom >= kScreenRows - 1;
}

}  // namespace

std::unique_ptr<ConsoleSession> ConsoleSession::open(std::string& error) {
  Saved& s = g_saved;
  s.input = inheritable(L"CONIN$");
  s.original = inheritable(L"CONOUT$");
  if (s.input == INVALID_HANDLE_VALUE || s.original == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(s.input, &s.inputMode) || !GetConsoleMode(s.original, &s.outputMode) ||
      !GetConsoleScreenBufferInfo(s.original, &s.buffer) ||
      !GetConsoleCursorInfo(s.original, &s.cursor)) {
    error = "no console to show the document in";
    return nullptr;
  }
  wchar_t title[1024] = {};
  GetConsoleTitleW(title, static_cast<DWORD>(std::size(title)));
  s.title = title;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  s.screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (s.screen == INVALID_HANDLE_VALUE || !sizeScreen(s.screen)) {
    const int columns = s.buffer.srWindow.Right - s.buffer.srWindow.Left + 1;
    const int rows = s.buffer.srWindow.Bottom - s.buffer.srWindow.Top + 1;
    error = "the console window is " + std::to_string(columns) + "x" + std::to_string(rows) +
            " and cannot be made " + std::to_string(kScreenColumns) + "x" +
            std::to_string(kScreenRows) + ", which the viewer needs";
    if (s.screen != INVALID_HANDLE_VALUE) CloseHandle(s.screen);
    return nullptr;
  }
  EnterCriticalSection(&g_lock);
  s.held = true;
  SetConsoleActiveScreenBuffer(s.screen);
  SetConsoleMode(s.input, kViewerInputMode);
  FlushConsoleInputBuffer(s.input);
  LeaveCriticalSection(&g_lock);
  SetConsoleCtrlHandler(onControl, TRUE);
  return std::unique_ptr<ConsoleSession>(new ConsoleSession);
}

ConsoleSession::~ConsoleSession() {
  restoreConsole();
  SetConsoleCtrlHandler(onControl, FALSE);
}

ConsoleSession::Handle ConsoleSession::input() const {
  return g_saved.input;
}
ConsoleSession::Handle ConsoleSession::screen() const {
  return g_saved.screen;
}

void ConsoleSession::beginCommand() {
  g_commandRunning = true;
  SetConsoleMode(g_saved.input, g_saved.inputMode);
}

void ConsoleSession::endCommand() {
  SetConsoleMode(g_saved.input, kViewerInputMode);
  g_commandRunning = false;
}

void restoreConsole() {
  EnterCriticalSection(&g_lock);
  restoreHeld();
  LeaveCriticalSection(&g_lock);
}

}  // namespace tildeshow
