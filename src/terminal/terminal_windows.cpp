// The terminal beneath the console on Windows: the standard handles, the
// console's modes and the break. Lines from a pipe or a file are read as
// they come; in a console they come from the line editor, its keys read as
// key events and its screen drawn through the console's own calls.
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
#include <cstring>
#include <string_view>

#include "report/runtime_error.h"
#include "terminal/char_columns.h"
#include "terminal/console_keys.h"
#include "terminal/line_editor.h"
#include "terminal/plain_io.h"
#include "terminal/terminal.h"

namespace terminal {
namespace {

constexpr UINT kUtf8CodePage = 65001;

// What the console's control handler shares with the program. The handler
// runs on a thread of its own, so it may come at any moment: gLock is held
// by the program's thread at all times except while it waits for input, and
// the handler takes it before it ends the program. A break while the
// program computes or writes is so acted on by the program's thread itself
// (it sees gBreakRequested at its next output or read), and one while it
// waits for input by the handler at once.
CRITICAL_SECTION gLock;
bool gLockMade = false;
volatile LONG gBreakRequested = 0;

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

struct TerminalState {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  // Both standard input and output are the console: the line editor.
  bool interactive = false;
  // Output that is not a console is collected in one block, written when it
  // is full and before every wait for input.
  bool collect_output = false;
  // Bytes read from standard input (lines of a pipe or a file, or of the
  // console when output is elsewhere).
  InputRing ring{};
  bool input_ended = false;
  // What standard input is, when it is no console: a file or a pipe is read
  // ahead (nothing else: a read from it could wait).
  DWORD input_type = FILE_TYPE_UNKNOWN;
  Fault fault = Fault::kNone;
  ConsoleKeys keys{};
  EditLine line{};
  // Ctrl-Z typed on an empty line and shown as "^Z": Enter now ends input.
  bool end_marked = false;
  // The columns of the text written since the last line end (the prompt).
  std::size_t prompt_columns = 0;
  OutputBlock block{};
};
TerminalState gTerminal;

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
    while (part < length && part > 0 && (static_cast<unsigned char>(data[part]) & 0xC0u) == 0x80u)
      --part;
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

bool WriteOut(const char* data, std::size_t length) {
  return WriteHandle(gTerminal.output, data, length);
}

// Pending keys discarded, what was collected before the break written, then
// "^C" CR LF (on standard error when standard output fails, as when its
// reader went with the same Ctrl-C), the console restored, exit code 255
// with no report. Called with gLock held.
[[noreturn]] void EndByBreak() {
  if (gTerminal.interactive) ::FlushConsoleInputBuffer(gTerminal.input);
  GiveBackReadAhead();
  WriteBlock(gTerminal.block, WriteOut);
  if (!WriteOut("^C\r\n", 4)) WriteHandle(::GetStdHandle(STD_ERROR_HANDLE), "^C\r\n", 4);
  Restore();
  report::EndProgram(255);
}

void ActOnBreak() {
  if (gBreakRequested != 0) EndByBreak();
}

BOOL WINAPI OnControl(DWORD event) {
  // Closing the console window, logging off, shutting down: the system's
  // own end, at once.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::InterlockedExchange(&gBreakRequested, 1);
  ::EnterCriticalSection(&gLock);
  EndByBreak();
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  Restore();
  return EXCEPTION_CONTINUE_SEARCH;
}

// While the program waits for input, the break handler may end it.
struct WaitingForInput {
  WaitingForInput() { ::LeaveCriticalSection(&gLock); }
  ~WaitingForInput() { ::EnterCriticalSection(&gLock); }
  WaitingForInput(const WaitingForInput&) = delete;
  WaitingForInput& operator=(const WaitingForInput&) = delete;
};

// Why a read of standard input that failed with `error` ended input: a pipe
// whose writer closed it, or a file at its end, has ended; anything else failed.
Fault FaultOfRead(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? Fault::kNone
                                                                 : Fault::kInputFailed;
}

// Refills the input bytes from standard input, once the collected output is
// written. The end of a pipe or a file ends input; so does a failed read or
// a failed write of the output, kept as the fault.
bool FillInput() {
  if (gTerminal.input_ended) return false;
  if (!WriteBlock(gTerminal.block, WriteOut)) {
    gTerminal.fault = Fault::kOutputFailed;
    gTerminal.input_ended = true;
    return false;
  }
  DWORD got = 0;
  BOOL read = FALSE;
  DWORD error = ERROR_SUCCESS;
  // What was read ahead is taken as the read would have given it, after the
  // same write of the block.
  if (gTerminal.ring.TakeReadAhead()) return true;
  if (gTerminal.ring.ahead_ended) {
    gTerminal.fault = gTerminal.ring.ahead_fault;
    gTerminal.input_ended = true;
    return false;
  }
  // A console's read cut short by Ctrl-C is read again: the break handler,
  // on its way, ends the program while this one waits.
  do {
    WaitingForInput waiting;
    read = ::ReadFile(gTerminal.input, gTerminal.ring.ReadInto(), kInputChunk, &got, nullptr);
    error = read ? ERROR_SUCCESS : ::GetLastError();
  } while (!read && error == ERROR_OPERATION_ABORTED);
  ActOnBreak();
  if (!read) gTerminal.fault = FaultOfRead(error);
  if (!read || got == 0) {
    gTerminal.input_ended = true;
    return false;
  }
  gTerminal.ring.Read(got);
  return true;
}

Line ReadPlainLine(char* buf, std::size_t capacity) {
  PlainLine line(buf, capacity);
  for (;;) {
    InputRing& ring = gTerminal.ring;
    if (ring.start == ring.end && !FillInput()) return line.AtEnd();
    ring.start += line.Take(ring.Bytes() + ring.start, ring.Bytes() + ring.end);
    if (line.complete) return Line{line.length, false};
  }
}

// The line editor's screen operations through the console's calls: the
// cursor placed by SetConsoleCursorPosition, cells blanked one row at a
// time, text written as UTF-16.
class ConsoleScreen final : public ScreenOps {
 public:
  explicit ConsoleScreen(HANDLE console) : console_(console) {}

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
    const auto line_rows = static_cast<SHORT>(2 * kLineLimit / static_cast<std::size_t>(width) + 1);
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

  HANDLE console_;
};

std::size_t ScreenWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(gTerminal.output, &info) && info.dwSize.X > 0)
    return static_cast<std::size_t>(info.dwSize.X);
  return 80;
}

// The next key from the console's key events; a key held down long enough
// to repeat counts as many times as it repeated. False when the console
// could not be read.
bool NextKey(Key& key, WORD& repeats) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    BOOL read = FALSE;
    DWORD error = ERROR_SUCCESS;
    {
      WaitingForInput waiting;
      read = ::ReadConsoleInputW(gTerminal.input, &record, 1, &got);
      error = read ? ERROR_SUCCESS : ::GetLastError();
    }
    ActOnBreak();
    if (!read && error == ERROR_OPERATION_ABORTED) continue; // as in FillInput
    if (!read) return false;
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const DWORD state = event.dwControlKeyState;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    key = ConsoleKey(gTerminal.keys,
                     ConsoleKeyEvent{event.bKeyDown != FALSE, event.wVirtualKeyCode,
                                     static_cast<char16_t>(event.uChar.UnicodeChar), alt && !ctrl});
    if (key.kind == KeyKind::None) continue;
    repeats = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
    return true;
  }
}

// Ctrl-Z on an empty line, then Enter, is the end of input, as at the
// system's own prompts: "^Z" is shown meanwhile, Backspace, Esc and Ctrl-U
// take it back, other keys are ignored. The step of a key while it stands;
// the line is ended by the program, as after Ctrl-D.
EditStep AfterEndMark(const Key& key, ScreenOps& screen) {
  if (key.kind == KeyKind::Enter) return EditStep::InputEnded;
  if (key.kind == KeyKind::Erase || key.kind == KeyKind::Clear) {
    screen.EraseLeft();
    screen.EraseLeft();
    gTerminal.end_marked = false;
  }
  if (key.kind == KeyKind::Break) return EditStep::Break;
  return EditStep::Editing;
}

// A typed line from the line editor.
Line ReadEditedLine(char* buf, std::size_t capacity) {
  EditLine& line = gTerminal.line;
  ConsoleScreen screen(gTerminal.output);
  StartEdit(line, gTerminal.prompt_columns, TableColumns);
  gTerminal.end_marked = false;
  for (;;) {
    Key key{KeyKind::None, 0, {}};
    WORD repeats = 1;
    if (!NextKey(key, repeats)) {
      gTerminal.fault = Fault::kInputFailed;
      return Line{0, true};
    }
    for (WORD k = 0; k < repeats; ++k) {
      EditStep step = gTerminal.end_marked ? AfterEndMark(key, screen)
                                           : ApplyKey(line, key, ScreenWidth(), screen);
      switch (step) {
      case EditStep::Editing:
      case EditStep::Quit: // no such key here
        break;
      case EditStep::Suspend: // no suspending here: Ctrl-Z marks the end
        if (line.length == 0 && !gTerminal.end_marked) {
          screen.Write("^Z", 2);
          gTerminal.end_marked = true;
        }
        break;
      case EditStep::LineDone: {
        gTerminal.prompt_columns = 0;
        const std::size_t length = line.length < capacity ? line.length : capacity;
        std::memcpy(buf, line.text, length);
        return Line{length, false};
      }
      case EditStep::InputEnded:
        return Line{0, true};
      case EditStep::Break:
        EndByBreak();
      }
    }
  }
}

} // namespace

void Start() {
  if (!gLockMade) {
    ::InitializeCriticalSection(&gLock);
    ::EnterCriticalSection(&gLock);
    gLockMade = true;
  }
  gTerminal = TerminalState{};
  gBreakRequested = 0;
  gTerminal.input = ::GetStdHandle(STD_INPUT_HANDLE);
  gTerminal.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  gTerminal.interactive = IsConsole(gTerminal.input) && IsConsole(gTerminal.output);
  gTerminal.collect_output = !IsConsole(gTerminal.output);
  if (!IsConsole(gTerminal.input)) gTerminal.input_type = ::GetFileType(gTerminal.input);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  if (!gTerminal.interactive) return;
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  SavedConsole saved;
  ::GetConsoleMode(gTerminal.input, &saved.input_mode);
  ::GetConsoleMode(gTerminal.output, &saved.output_mode);
  saved.input_code_page = ::GetConsoleCP();
  saved.output_code_page = ::GetConsoleOutputCP();
  saved.changed = true;
  gSaved = saved;
  const DWORD input_mode =
      (saved.input_mode | ENABLE_PROCESSED_INPUT) &
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  ::SetConsoleMode(gTerminal.input, input_mode);
  ::SetConsoleMode(gTerminal.output,
                   saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  ::SetConsoleCP(kUtf8CodePage);
  ::SetConsoleOutputCP(kUtf8CodePage);
}

Line ReadLine(char* buf, std::size_t capacity) {
  ActOnBreak();
  Line line = gTerminal.interactive ? ReadEditedLine(buf, capacity) : ReadPlainLine(buf, capacity);
  // A line cut short by a fault is not delivered: the fault is.
  if (gTerminal.fault != Fault::kNone) return Line{0, true, gTerminal.fault};
  return line;
}

bool WriteAll(const char* data, std::size_t length) {
  ActOnBreak();
  if (gTerminal.interactive)
    gTerminal.prompt_columns = AdvanceColumns(gTerminal.prompt_columns, data, length);
  if (gTerminal.collect_output) return CollectOutput(gTerminal.block, data, length, WriteOut);
  return WriteOut(data, length);
}

bool WritePending() { return WriteBlock(gTerminal.block, WriteOut); }

bool ReadsAhead() {
  return gTerminal.input_type == FILE_TYPE_DISK || gTerminal.input_type == FILE_TYPE_PIPE;
}

bool InputWaits() {
  if (gTerminal.input_ended || gTerminal.ring.HoldsInput()) return false;
  // A file never waits; a pipe when nothing is in it; a console is taken
  // as waiting (its events need not be keys).
  if (gTerminal.input_type == FILE_TYPE_DISK) return false;
  DWORD ready = 0;
  if (gTerminal.input_type == FILE_TYPE_PIPE &&
      ::PeekNamedPipe(gTerminal.input, nullptr, 0, nullptr, &ready, nullptr))
    return ready == 0;
  return true;
}

InputPosition Position() { return gTerminal.ring.Position(); }

bool Behind(InputPosition at) { return gTerminal.ring.Behind(at); }

Ahead ReadAhead() {
  InputRing& ring = gTerminal.ring;
  if (gTerminal.input_ended || ring.ahead_ended) return Ahead::kEnded;
  char* const into = ring.AheadInto();
  if (!ReadsAhead() || into == nullptr) return Ahead::kNotNow;
  // A file's read never waits; a pipe's only when nothing is in it yet, and
  // one whose writer closed it reads as ended. A pipe that cannot be looked
  // into is not read ahead from then on.
  if (gTerminal.input_type == FILE_TYPE_PIPE) {
    DWORD ready = 0;
    if (!::PeekNamedPipe(gTerminal.input, nullptr, 0, nullptr, &ready, nullptr)) {
      if (::GetLastError() != ERROR_BROKEN_PIPE) {
        gTerminal.input_type = FILE_TYPE_UNKNOWN;
        return Ahead::kNotNow;
      }
    } else if (ready == 0) {
      return Ahead::kNotNow;
    }
  }
  DWORD got = 0;
  const bool read = ::ReadFile(gTerminal.input, into, kInputChunk, &got, nullptr) != FALSE;
  if (!read || got == 0) {
    ring.AheadEnded(read ? Fault::kNone : FaultOfRead(::GetLastError()));
    return Ahead::kEnded;
  }
  ring.ReadAhead(got);
  return Ahead::kRead;
}

std::string_view BytesAhead(InputPosition& at) { return gTerminal.ring.BytesAhead(at); }

void GiveBackReadAhead() {
  const std::uint64_t ahead = gTerminal.ring.GiveBack();
  // Only a file can take it back (a pipe cannot seek: nothing is done).
  if (ahead > 0 && gTerminal.input_type == FILE_TYPE_DISK) {
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(ahead);
    ::SetFilePointerEx(gTerminal.input, back, nullptr, FILE_CURRENT);
  }
}

// No signals to hold: the console's break comes on a thread of its own.
SignalsHeld::SignalsHeld() : before_{} {}

// Nothing to put back; a body of its own, as the POSIX one has.
SignalsHeld::~SignalsHeld() {}

bool WriteDirect(int fd, const char* data, std::size_t length) {
  return WriteHandle(::GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), data, length);
}

void Restore() {
  const SavedConsole saved = gSaved;
  if (!saved.changed) return;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetConsoleMode(input, saved.input_mode);
  ::SetConsoleMode(output, saved.output_mode);
  ::SetConsoleCP(saved.input_code_page);
  ::SetConsoleOutputCP(saved.output_code_page);
}

} // namespace terminal
