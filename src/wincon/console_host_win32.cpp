#include <windows.h>

#include <algorithm>
#include <utility>

#include "image/book.h"
#include "image/status_notice.h"
#include "platform/bios_clock.h"
#include "wincon/console_host.h"
#include "wincon/console_keys.h"
#include "wincon/windows_text.h"

namespace tildeshow {
namespace {

constexpr uint64_t kMicrosecondsPerDay = 86'400ULL * 1'000'000ULL;
// Key events taken from the console at once.
constexpr DWORD kEventsAtOnce = 64;

ConsoleCells cellsOf(const PcMachine& m) {
  ConsoleCells cells{};
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) cells[r * kScreenColumns + c] = m.cell(r, c);
  return cells;
}

// The interpreter that runs commands, as Windows names it.
std::wstring comspec() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetEnvironmentVariableW(L"COMSPEC", path, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) return path;
  const UINT system = GetSystemDirectoryW(path, MAX_PATH + 1);
  return std::wstring(path, system) + L"\\cmd.exe";
}

}  // namespace

ConsoleHost::ConsoleHost(ConsoleSession& session, HostFiles& files, CommandPolicy commands)
    : session_(session), files_(files), consent_(commands) {
  LARGE_INTEGER frequency{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  countsPerSecond_ = std::max<int64_t>(frequency.QuadPart, 1);
  startCount_ = now.QuadPart;
  SYSTEMTIME local{};
  GetLocalTime(&local);
  startMicroseconds_ =
      ((uint64_t{local.wHour} * 60 + local.wMinute) * 60 + local.wSecond) * 1'000'000ULL +
      uint64_t{local.wMilliseconds} * 1000;
}

uint64_t ConsoleHost::microsecondsSinceMidnight() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const uint64_t counts = static_cast<uint64_t>(now.QuadPart - startCount_);
  const uint64_t per = static_cast<uint64_t>(countsPerSecond_);
  const uint64_t elapsed = counts / per * 1'000'000ULL + counts % per * 1'000'000ULL / per;
  return (startMicroseconds_ + elapsed) % kMicrosecondsPerDay;
}

uint32_t ConsoleHost::ticksSinceMidnight() {
  return ticksAt(microsecondsSinceMidnight());
}

void ConsoleHost::present() {
  if (machine_ == nullptr) return;
  if (afterProgram_ == AfterProgram::repaintFrame) {
    screen_.invalidate();
    afterProgram_ = AfterProgram::none;
  }
  presentedChange_ = machine_->changeCount();
  ConsoleCells cells = cellsOf(*machine_);
  if (!notice_.empty()) overlayNotice(cells, notice_);
  const std::vector<ConsoleRun> runs = screen_.frame(cells);
  const HANDLE out = session_.screen();
  std::vector<CHAR_INFO> row;
  for (const ConsoleRun& run : runs) {
    row.clear();
    for (const ConsoleCell& cell : run.cells) {
      CHAR_INFO info{};
      info.Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
      info.Attributes = cell.attribute;
      row.push_back(info);
    }
    const SHORT width = static_cast<SHORT>(row.size());
    SMALL_RECT at{static_cast<SHORT>(run.column), static_cast<SHORT>(run.row),
                  static_cast<SHORT>(run.column + width - 1), static_cast<SHORT>(run.row)};
    WriteConsoleOutputW(out, row.data(), COORD{width, 1}, COORD{0, 0}, &at);
  }
  const CursorPosition cursor = machine_->cursor();
  if (!shownCursor_ || shownCursor_->row != cursor.row || shownCursor_->column != cursor.column) {
    SetConsoleCursorPosition(
        out, COORD{static_cast<SHORT>(cursor.column), static_cast<SHORT>(cursor.row)});
    shownCursor_ = cursor;
  }
  // The window's title is the title row's text, made again when it changes.
  if (!titleKnown_ || !std::equal(titleRow_.begin(), titleRow_.end(), cells.begin())) {
    std::copy_n(cells.begin(), titleRow_.size(), titleRow_.begin());
    titleKnown_ = true;
    std::wstring title;
    for (const uint16_t cell : titleRow_) title += static_cast<wchar_t>(consoleGlyph(cell & 0xFF));
    const std::size_t from = title.find_first_not_of(L' ');
    const std::size_t to = title.find_last_not_of(L' ');
    SetConsoleTitleW(from == std::wstring::npos ? L"tildeshow"
                                                : title.substr(from, to - from + 1).c_str());
  }
  if (!runs.empty() && afterProgram_ == AfterProgram::messageFrame)
    afterProgram_ = AfterProgram::repaintFrame;
}

void ConsoleHost::takeFailure() {
  if (std::string failure = files_.takeFailure(); !failure.empty()) {
    notice_ = writeFailureNotice(failure);
    presentedChange_ = ~uint64_t{0};
  }
}

void ConsoleHost::beforeWait(const PcMachine& machine) {
  takeFailure();
  if (machine.changeCount() != presentedChange_) present();
}

bool ConsoleHost::beforeKeyWait(const PcMachine& machine) {
  // Keys that came together draw one frame, after the last of them.
  if (keys_.empty()) readInput(0);
  if (keys_.empty()) {
    beforeWait(machine);
    return false;
  }
  takeFailure();
  return true;
}

void ConsoleHost::readInput(int timeoutMs) {
  if (inputEnded_) {
    if (timeoutMs > 0) Sleep(static_cast<DWORD>(timeoutMs));
    return;
  }
  const HANDLE in = session_.input();
  const DWORD waited =
      WaitForSingleObject(in, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (waited == WAIT_FAILED) {
    inputEnded_ = true;
    return;
  }
  if (waited != WAIT_OBJECT_0) return;
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(in, &pending)) {
    inputEnded_ = true;
    return;
  }
  // The handle is signalled by events that are not keys too; reading them
  // takes them away.
  INPUT_RECORD records[kEventsAtOnce];
  DWORD got = 0;
  if (pending == 0) return;
  if (!ReadConsoleInputW(in, records, std::min<DWORD>(pending, kEventsAtOnce), &got)) {
    inputEnded_ = true;
    return;
  }
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
    const ConsoleKey key{k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode,
                         static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
    if (const auto event = biosKeyOf(key))
      for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) keys_.push_back(*event);
  }
}

std::optional<KeyEvent> ConsoleHost::delivered() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  if (!notice_.empty()) {
    notice_.clear();
    presentedChange_ = ~uint64_t{0};
  }
  return key;
}

std::optional<KeyEvent> ConsoleHost::pollKey() {
  if (keys_.empty()) readInput(0);
  if (keys_.empty()) return std::nullopt;
  return delivered();
}

std::optional<KeyEvent> ConsoleHost::waitKey() {
  while (keys_.empty()) {
    if (inputEnded_) return std::nullopt;
    readInput(-1);
  }
  return delivered();
}

void ConsoleHost::idle() {
  // Until the next tick, or a key before it.
  const uint64_t us = microsecondsToNextTick(microsecondsSinceMidnight());
  readInput(static_cast<int>((us + 999) / 1000));
}

std::vector<std::string> ConsoleHost::environment() {
  // COMSPEC first, then the process's own environment without its COMSPEC.
  std::vector<std::string> offered{"COMSPEC=" + narrowTo437(comspec())};
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return offered;
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
    std::wstring entry(p);
    if (entry.empty() || entry[0] == L'=') continue;  // the drives' current folders
    if (_wcsnicmp(entry.c_str(), L"COMSPEC=", 8) == 0) continue;
    offered.push_back(narrowTo437(entry));
  }
  FreeEnvironmentStringsW(block);
  return offered;
}

void ConsoleHost::runProgram(std::string_view path, std::span<const uint8_t> tailText) {
  if (machine_ == nullptr) return;
  if (parts_ != nullptr && parts_->show(tailText)) return;
  const std::optional<std::string> approved = consent_.decide(*machine_, tailText, [this] {
    present();
    FlushConsoleInputBuffer(session_.input());
    keys_.clear();
  });
  if (!approved) return;

  // The command writes over what the machine shows, from its cursor on, in
  // the colours of the cell there.
  present();
  const HANDLE out = session_.screen();
  const CursorPosition at = machine_->cursor();
  SetConsoleTextAttribute(out, machine_->attribute(at.row, at.column));
  // The tail as DOS hands it over: the program's path, then the tail's text.
  // COMSPEC as Windows gave it, where the PC found the one offered to it.
  const std::wstring program = narrowTo437(comspec()) == path ? comspec() : wideOf437(path);
  std::wstring line = L"\"" + program + L"\" " + wideOf437(*approved);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = session_.input();
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION child{};
  session_.beginCommand();
  // One that cannot be started counts as run, as on DOS.
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  session_.endCommand();
  FlushConsoleInputBuffer(session_.input());  // keys meant for the command are not ours
  keys_.clear();

  // The machine goes on where the output ended, so the continue message
  // follows it; the console keeps the output until the next whole repaint.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  shownCursor_.reset();
  if (GetConsoleScreenBufferInfo(out, &info)) {
    outputEnd_ = CursorPosition{
        static_cast<uint8_t>(std::clamp<int>(info.dwCursorPosition.Y, 0, kScreenRows - 1)),
        static_cast<uint8_t>(std::clamp<int>(info.dwCursorPosition.X, 0, kScreenColumns - 1))};
    screen_.adopt(cellsOf(*machine_));
    presentedChange_ = machine_->changeCount();
    afterProgram_ = AfterProgram::messageFrame;
  } else {
    screen_.invalidate();
  }
}

std::optional<CursorPosition> ConsoleHost::cursorAfterProgram() {
  return std::exchange(outputEnd_, std::nullopt);
}

}  // namespace tildeshow
