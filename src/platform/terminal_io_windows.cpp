// The standard handles on Windows: files, pipes and the console, its modes
// and the break. In a console the line editor's keys are read as key events
// and its screen drawn through the console's own calls.
//
// Standard input and output are read and written as bytes (ReadFile,
// WriteFile), so nothing changes them: no CR is added before LF, and byte
// 0x1A is no end of input. Text for the console goes out as UTF-16
// (WriteConsoleW), whatever its code page. "A console" is a handle whose
// console mode can be read: NUL, a pipe and a file have none.
//
// In the console the program keeps its own modes from Start to the end:
// input without the console's line editing and echo (keys typed ahead wait
// in the console's buffer and are shown by the line editor at the prompt
// that takes them), Ctrl-C and Ctrl-Break still raising the break; output
// with its control characters acted on and long rows wrapped. Both code
// pages are UTF-8 meanwhile. Every way out puts the console's modes and code
// pages back as they were.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/terminal_io.h"
#include "unicode/utf8.h"

namespace platform {
namespace {

constexpr UINT kUtf8CodePage = 65001;

// What the console's control handler shares with the program. The handler
// runs on a thread of its own, so it may come at any moment: gLock is held
// by the program's thread at all times except while it waits for input, and
// the handler takes it before it ends the program. A break while the
// program computes or writes is so acted on by the program's thread itself
// (it sees gBreakRequested at its next output or read), and one while it
// waits for input by the handler at once, through gOnBreak, the program's
// end given at Start.
CRITICAL_SECTION gLock;
bool gLockMade = false;
volatile LONG gBreakRequested = 0;
BreakWhileWaiting gOnBreak;

// The longest line the line editor takes (its kLineLimit), whose rows the
// erasing reaches.
constexpr std::size_t kLongestLine = 126;

// The console's modes and code pages at Start, put back by Restore (also
// from the handler's thread and an unhandled exception's filter).
struct SavedConsole {
  bool changed = false;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
};
SavedConsole gSaved;

void RestoreConsole();

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Writes UTF-8 text to a console as UTF-16, in pieces of whole characters.
bool WriteConsoleText(HANDLE console, const char* data, std::size_t length) {
  constexpr std::size_t kPiece = 512;
  wchar_t wide[kPiece];
  while (length > 0) {
    std::size_t part = length < kPiece ? length : kPiece;
    // A character cut at the piece's end goes into the next piece.
    if (part < length) part = unicode::utf8::CharStart(data, part);
    if (part == 0) part = length < kPiece ? length : kPiece;
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(part), wide,
                                            static_cast<int>(kPiece));
    DWORD written = 0;
    if (count <= 0 || !::WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr))
      return false;
    data += part;
    length -= part;
  }
  return true;
}

// Writes every byte to the handle: as bytes, or as text to a console.
bool WriteHandle(HANDLE handle, const char* data, std::size_t length) {
  if (IsConsole(handle)) return WriteConsoleText(handle, data, length);
  while (length > 0) {
    const DWORD part = length < 0x100000 ? static_cast<DWORD>(length) : 0x100000;
    DWORD written = 0;
    if (!::WriteFile(handle, data, part, &written, nullptr) || written == 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

BOOL WINAPI OnControl(DWORD event) {
  // Closing the console window, logging off, shutting down: the system's
  // own end, at once.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::InterlockedExchange(&gBreakRequested, 1);
  ::EnterCriticalSection(&gLock);
  // The program's thread waits for input: the program ends from here.
  if (gOnBreak.run != nullptr) gOnBreak.run(gOnBreak.context);
  RestoreConsole();
  ::ExitProcess(255);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

// While the program waits for input, the break handler may end it.
struct WaitingForInput {
  WaitingForInput() { ::LeaveCriticalSection(&gLock); }
  ~WaitingForInput() { ::EnterCriticalSection(&gLock); }
  WaitingForInput(const WaitingForInput&) = delete;
  WaitingForInput& operator=(const WaitingForInput&) = delete;
};

// How a read of standard input that failed with `error` ended input: a pipe
// whose writer closed it, or a file at its end, has ended; anything else failed.
ReadStatus FaultOfRead(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? ReadStatus::kEnded
                                                                 : ReadStatus::kFailed;
}

// The line editor's screen operations through the console's calls: the
// cursor placed by SetConsoleCursorPosition, cells blanked one row at a
// time, text written as UTF-16.
class ConsoleScreen final : public ScreenOps {
 public:
  void Use(HANDLE console) { console_ = console; }

  void Write(const char* data, std::size_t length) override {
    WriteConsoleText(console_, data, length);
  }
  void ToNextRow() override {
    // The console has wrapped already unless its wrap waits for the next
    // character.
    if (Cursor().X != 0) WriteConsoleText(console_, "\r\n", 2);
  }
  void EraseLeft() override {
    COORD at = Cursor();
    if (at.X == 0) return;
    --at.X;
    Blank(at, 1);
    ::SetConsoleCursorPosition(console_, at);
  }
  void MoveBack(std::size_t rows_up, std::size_t column) override {
    COORD at = Cursor();
    at.Y = static_cast<SHORT>(
        rows_up < static_cast<std::size_t>(at.Y) ? at.Y - static_cast<SHORT>(rows_up) : 0);
    at.X = static_cast<SHORT>(column);
    ::SetConsoleCursorPosition(console_, at);
  }
  void EraseToEnd() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return;
    // The rest of the cursor's row, and the rows below it that a whole
    // line can reach: the editor erases only what it has shown.
    const SHORT width = info.dwSize.X > 0 ? info.dwSize.X : 1;
    const auto line_rows =
        static_cast<SHORT>(2 * kLongestLine / static_cast<std::size_t>(width) + 1);
    const COORD at = info.dwCursorPosition;
    SHORT last = static_cast<SHORT>(at.Y + line_rows);
    if (last > info.dwSize.Y - 1) last = static_cast<SHORT>(info.dwSize.Y - 1);
    Blank(at, static_cast<DWORD>(width - at.X));
    for (SHORT row = static_cast<SHORT>(at.Y + 1); row <= last; ++row)
      Blank(COORD{0, row}, static_cast<DWORD>(width));
  }
  void EndLine() override { WriteConsoleText(console_, "\r\n", 2); }

 private:
  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console_, &info);
    return info.dwCursorPosition;
  }
  // Blanks `count` cells from `at`, within one row.
  void Blank(COORD at, DWORD count) {
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', count, at, &done);
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
};

class WindowsTerminal final : public TerminalIo {
 public:
  Handles Start(BreakWhileWaiting on_break) override;
  // The console's modes are the program's from Start to the end.
  void EditingOn() override {}
  void EditingOff() override {}
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  ReadResult ReadIfReady(char* into, std::size_t most) override;
  bool InputReady() override;
  long Write(Stream stream, const char* data, std::size_t length) override {
    // Also before Start: the answers to the command line.
    HANDLE handle = ::GetStdHandle(stream == Stream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    return WriteHandle(handle, data, length) ? static_cast<long>(length) : -1;
  }
  void SeekInputBack(std::uint64_t bytes) override;
  std::size_t Width() override;
  CharColumns Columns() override { return nullptr; } // the program's own table
  KeyStatus NextKeyEvent(KeyEvent& next) override;
  ScreenOps* ConsoleScreen() override { return &screen_; }
  bool BreakRequested() override { return gBreakRequested != 0; }
  bool TakeResumed() override { return false; } // no stopping here
  bool Suspend() override { return false; }     // Ctrl-Z marks the end instead
  void Quit() override {}                       // no such key here
  void BreakEnds() override {
    if (interactive_) ::FlushConsoleInputBuffer(input_);
  }
  bool EchoedBreak(Stream) override { return false; }
  void Restore() override { RestoreConsole(); }

 private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  bool interactive_ = false;
  // What standard input is, when it is no console: a file or a pipe is read
  // ahead (nothing else: a read from it could wait).
  DWORD input_type_ = FILE_TYPE_UNKNOWN;
  class ConsoleScreen screen_;
};

Handles WindowsTerminal::Start(BreakWhileWaiting on_break) {
  if (!gLockMade) {
    ::InitializeCriticalSection(&gLock);
    ::EnterCriticalSection(&gLock);
    gLockMade = true;
  }
  gBreakRequested = 0;
  gOnBreak = on_break;
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  screen_.Use(output_);
  Handles handles;
  interactive_ = IsConsole(input_) && IsConsole(output_);
  handles.interactive = interactive_;
  handles.key_events = true;
  handles.output_collected = !IsConsole(output_);
  if (!IsConsole(input_)) input_type_ = ::GetFileType(input_);
  handles.reads_ahead = input_type_ == FILE_TYPE_DISK || input_type_ == FILE_TYPE_PIPE;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  if (!interactive_) return handles;
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  SavedConsole saved;
  ::GetConsoleMode(input_, &saved.input_mode);
  ::GetConsoleMode(output_, &saved.output_mode);
  saved.input_code_page = ::GetConsoleCP();
  saved.output_code_page = ::GetConsoleOutputCP();
  saved.changed = true;
  gSaved = saved;
  const DWORD input_mode =
      (saved.input_mode | ENABLE_PROCESSED_INPUT) &
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  ::SetConsoleMode(input_, input_mode);
  ::SetConsoleMode(output_,
                   saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  ::SetConsoleCP(kUtf8CodePage);
  ::SetConsoleOutputCP(kUtf8CodePage);
  return handles;
}

ReadResult WindowsTerminal::Read(char* into, std::size_t most, int) {
  DWORD got = 0;
  BOOL read = FALSE;
  DWORD error = ERROR_SUCCESS;
  // A console's read cut short by Ctrl-C is read again: the break handler,
  // on its way, ends the program while this one waits.
  do {
    WaitingForInput waiting;
    read = ::ReadFile(input_, into, static_cast<DWORD>(most), &got, nullptr);
    error = read ? ERROR_SUCCESS : ::GetLastError();
  } while (!read && error == ERROR_OPERATION_ABORTED);
  if (!read) return {FaultOfRead(error)};
  if (got == 0) return {ReadStatus::kEnded};
  return {ReadStatus::kGot, got};
}

bool WindowsTerminal::InputReady() {
  // A file never waits; a pipe when nothing is in it, or when it cannot be
  // looked into; a console is taken as waiting (its events need not be
  // keys).
  if (input_type_ == FILE_TYPE_DISK) return true;
  DWORD ready = 0;
  return input_type_ == FILE_TYPE_PIPE &&
         ::PeekNamedPipe(input_, nullptr, 0, nullptr, &ready, nullptr) && ready != 0;
}

ReadResult WindowsTerminal::ReadIfReady(char* into, std::size_t most) {
  if (input_type_ != FILE_TYPE_DISK && input_type_ != FILE_TYPE_PIPE)
    return {ReadStatus::kTimedOut};
  // A file's read never waits; a pipe's only when nothing is in it yet, and
  // one whose writer closed it reads as ended. A pipe that cannot be looked
  // into is not read ahead from then on.
  if (input_type_ == FILE_TYPE_PIPE) {
    DWORD ready = 0;
    if (!::PeekNamedPipe(input_, nullptr, 0, nullptr, &ready, nullptr)) {
      if (::GetLastError() != ERROR_BROKEN_PIPE) {
        input_type_ = FILE_TYPE_UNKNOWN;
        return {ReadStatus::kTimedOut};
      }
    } else if (ready == 0) {
      return {ReadStatus::kTimedOut};
    }
  }
  DWORD got = 0;
  const bool read = ::ReadFile(input_, into, static_cast<DWORD>(most), &got, nullptr) != FALSE;
  if (!read) return {FaultOfRead(::GetLastError())};
  if (got == 0) return {ReadStatus::kEnded};
  return {ReadStatus::kGot, got};
}

void WindowsTerminal::SeekInputBack(std::uint64_t bytes) {
  // Only a file can take it back (a pipe cannot seek: nothing is done).
  if (input_type_ != FILE_TYPE_DISK) return;
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(bytes);
  ::SetFilePointerEx(input_, back, nullptr, FILE_CURRENT);
}

std::size_t WindowsTerminal::Width() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info) && info.dwSize.X > 0)
    return static_cast<std::size_t>(info.dwSize.X);
  return 80;
}

// The next key event of the console; a key held down long enough to repeat
// comes once, with its repeats.
KeyStatus WindowsTerminal::NextKeyEvent(KeyEvent& next) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    BOOL read = FALSE;
    DWORD error = ERROR_SUCCESS;
    {
      WaitingForInput waiting;
      read = ::ReadConsoleInputW(input_, &record, 1, &got);
      error = read ? ERROR_SUCCESS : ::GetLastError();
    }
    if (gBreakRequested != 0) return KeyStatus::kInterrupted;
    if (!read && error == ERROR_OPERATION_ABORTED) continue; // as in Read
    if (!read) return KeyStatus::kFailed;
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const DWORD state = event.dwControlKeyState;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    next = KeyEvent{event.bKeyDown != FALSE, event.wVirtualKeyCode,
                    static_cast<char16_t>(event.uChar.UnicodeChar), alt && !ctrl,
                    static_cast<std::uint16_t>(event.wRepeatCount > 0 ? event.wRepeatCount : 1)};
    return KeyStatus::kKey;
  }
}

void RestoreConsole() {
  const SavedConsole saved = gSaved;
  if (!saved.changed) return;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetConsoleMode(input, saved.input_mode);
  ::SetConsoleMode(output, saved.output_mode);
  ::SetConsoleCP(saved.input_code_page);
  ::SetConsoleOutputCP(saved.output_code_page);
}

} // namespace

TerminalIo& StandardTerminal() {
  static WindowsTerminal standard;
  return standard;
}

} // namespace platform
