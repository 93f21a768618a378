// The standard handles on Windows: files, pipes and the console, its modes
// and the break. In a console the line editor's keys are read as key events
// and its screen drawn through the console's own calls.
//
// Standard input and output are read and written as bytes (ReadFile,
// WriteFile), so nothing changes them: no CR is added before LF, and byte
// 0x1A is no end of input. A console is read and written as UTF-16
// (ReadConsoleW, WriteConsoleW), whatever its code pages. "A console" is a
// handle whose console mode can be read: NUL, a pipe and a file have none.
//
// In the console the program keeps its own modes from Start to the end:
// input without the console's line editing and echo (keys typed ahead wait
// in the console's buffer and are shown by the line editor at the prompt
// that takes them), Ctrl-C and Ctrl-Break still raising the break; output
// with its control characters acted on and long rows wrapped at once (no
// escape sequences, so no wrap that waits for the next character). Both
// code pages are UTF-8 meanwhile. Every way out puts the console's modes
// and code pages back as they were.
//
// The break comes on a thread of the system's own (RaiseBreak). It only
// requests the break and wakes the program's thread: every wait for input
// also waits for the break's event (a pipe is looked into between short
// waits for it, key events are waited for together with it), and a read or
// write that waits in the system is cut short (CancelSynchronousIo). The
// program's thread then acts on the break as on every platform. Only where
// it sleeps in a read that nothing wakes (a pipe that can be neither looked
// into nor cut short, as wine's) does the handler end the program itself,
// through the BreakWhileWaiting given at Start.

#include "platform/terminal_io_windows.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/terminal_io.h"
#include "report/end.h"
#include "unicode/utf8.h"

namespace platform {
namespace {

constexpr UINT kUtf8CodePage = 65001;

// How long a console's read that gave nothing waits for the break that
// came with it: at Ctrl-C the read returns at once, and the control
// handler runs a moment later on a thread of its own.
constexpr DWORD kBreakComingMs = 500;

// The longest pause between two looks into an empty pipe.
constexpr DWORD kLongestPipePauseMs = 16;

// How long the control handler goes on waking the program's thread until
// it takes the break: a read or write it cut short a moment before that
// thread went into it does not hold it.
constexpr DWORD kWakePauseMs = 20;
constexpr int kMostWakes = 250;
// The wake-ups after which a read that nothing wakes is given up on.
constexpr int kBlindWakes = 10;

// The longest line the line editor takes (its kLineLimit), whose rows the
// erasing reaches.
constexpr std::size_t kLongestLine = 126;

// What the control handler shares with the program's thread: file-level, as
// the system calls the handler with nothing of the program's. `requested`
// and `event` are raised together by the handler; `taken` is set under
// `lock` by the program's thread once it acts on the break, so that no
// wake-up cuts short the writes of the break's own end.
struct BreakShared {
  volatile LONG requested = 0;
  HANDLE event = nullptr; // manual reset
  HANDLE taken_event = nullptr;
  HANDLE program_thread = nullptr;
  CRITICAL_SECTION lock;
  bool made = false;
  bool taken = false;
  ConsoleSystem* system = nullptr;
  // A read that nothing wakes (a pipe that cannot be looked into, as
  // wine's are): the program's thread holds `read_lock` at all other
  // times, so that the handler, where the break is not taken after its
  // wake-ups, ends the program through `on_break` only while it sleeps
  // there.
  CRITICAL_SECTION read_lock;
  volatile LONG in_blind_read = 0;
  BreakWhileWaiting on_break;
};
BreakShared gBreak;

// The console's modes and code pages at Start, put back by Restore (also
// from an unhandled exception's filter).
struct SavedConsole {
  bool changed = false;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
};
SavedConsole gSaved;

void RestoreConsole() {
  const SavedConsole saved = gSaved;
  ConsoleSystem* const system = gBreak.system;
  if (!saved.changed || system == nullptr) return;
  system->SetMode(system->StandardHandle(STD_INPUT_HANDLE), saved.input_mode);
  system->SetMode(system->StandardHandle(STD_OUTPUT_HANDLE), saved.output_mode);
  system->SetCodePage(false, saved.input_code_page);
  system->SetCodePage(true, saved.output_code_page);
}

BOOL WINAPI OnControl(DWORD event) {
  // Closing the console window, logging off, shutting down: the system's
  // own end, at once.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RaiseBreak();
  return TRUE;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// How a read of standard input that failed with `error` ended input: a pipe
// whose writer closed it, or a file at its end, has ended; anything else failed.
ReadStatus FaultOfRead(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? ReadStatus::kEnded
                                                                 : ReadStatus::kFailed;
}

// Writes UTF-8 text to a console as UTF-16, in pieces of whole characters.
bool WriteConsoleText(ConsoleSystem& system, HANDLE console, const char* data, std::size_t length) {
  constexpr std::size_t kPiece = 4096;
  wchar_t wide[kPiece];
  while (length > 0) {
    std::size_t part = length < kPiece ? length : kPiece;
    // A character cut at the piece's end goes into the next piece.
    if (part < length) part = unicode::utf8::CharStart(data, part);
    if (part == 0) part = length < kPiece ? length : kPiece;
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(part), wide,
                                            static_cast<int>(kPiece));
    DWORD written = 0;
    if (count <= 0 || !system.WriteText(console, wide, static_cast<DWORD>(count), &written))
      return false;
    data += part;
    length -= part;
  }
  return true;
}

// The bytes of `data` up to its last whole UTF-8 character.
std::size_t WholeCharacters(const char* data, std::size_t length) {
  if (length == 0) return 0;
  const std::size_t start = unicode::utf8::CharStart(data, length - 1);
  if (unicode::utf8::IsContinuation(data[start])) return length; // no lead to wait for
  const std::size_t needs =
      1u + unicode::utf8::LeadOf(static_cast<unsigned char>(data[start])).following;
  return length - start < needs ? start : length;
}

// Standard output in the console while standard input is no console (a
// file of problems shown in the console): each call of the console's costs
// about as much as a short line's text, so the statements are gathered and
// written by a thread of their own every kGatherMs, or at once when the
// gathering is full; everything gathered is written before anything goes
// to standard error and at the end. The screen shows the same text, at
// most kGatherMs later.
class GatheredOutput {
 public:
  static constexpr auto kGatherMs = std::chrono::milliseconds(10);

  GatheredOutput() = default;
  ~GatheredOutput() { End(); }
  GatheredOutput(const GatheredOutput&) = delete;
  GatheredOutput& operator=(const GatheredOutput&) = delete;

  void Begin(ConsoleSystem& system, HANDLE console) {
    End();
    system_ = &system;
    console_ = console;
    failed_ = false;
    stop_ = false;
    length_ = 0;
    writer_ = std::thread([this] { WriteInTurn(); });
  }
  bool Running() const { return writer_.joinable(); }
  // Gathers the bytes: false once a write of them failed.
  bool Add(const char* data, std::size_t length) {
    const std::lock_guard<std::mutex> hold(lock_);
    while (length > 0 && !failed_) {
      if (length_ == sizeof bytes_) WriteOut();
      const std::size_t room = sizeof bytes_ - length_;
      const std::size_t part = length < room ? length : room;
      std::memcpy(bytes_ + length_, data, part);
      length_ += part;
      data += part;
      length -= part;
    }
    return !failed_;
  }
  // Writes out what is gathered now: false once a write of it failed.
  bool Flush() {
    const std::lock_guard<std::mutex> hold(lock_);
    WriteOut();
    return !failed_;
  }
  // Everything written, the thread ended.
  void End() {
    if (!writer_.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    woken_.notify_one();
    writer_.join();
  }

 private:
  void WriteInTurn() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
      woken_.wait_for(hold, kGatherMs);
      WriteOut();
    }
    WriteOut();
  }
  // With lock_ held. A character cut at the end waits for the rest of it.
  void WriteOut() {
    const std::size_t whole = stop_ ? length_ : WholeCharacters(bytes_, length_);
    if (whole == 0 || failed_) return;
    if (!WriteConsoleText(*system_, console_, bytes_, whole)) failed_ = true;
    std::memmove(bytes_, bytes_ + whole, length_ - whole);
    length_ -= whole;
  }

  ConsoleSystem* system_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
  std::mutex lock_;
  std::condition_variable woken_;
  bool stop_ = false;
  bool failed_ = false;
  std::size_t length_ = 0;
  char bytes_[16384];
  std::thread writer_;
};

// The line editor's screen operations through the console's calls: the
// cursor placed by SetConsoleCursorPosition, cells blanked one row at a
// time, text written as UTF-16.
class ConsoleScreen final : public ScreenOps {
 public:
  // `wrap_waits`: the console's output mode keeps the cursor in the last
  // column after a character written there, until the next one.
  void Use(ConsoleSystem& system, HANDLE console, bool wrap_waits) {
    system_ = &system;
    console_ = console;
    wrap_waits_ = wrap_waits;
  }

  void Write(const char* data, std::size_t length) override {
    WriteConsoleText(*system_, console_, data, length);
  }
  void ToNextRow() override {
    // A console that wraps at once stands at the next row's start already.
    if (wrap_waits_) WriteConsoleText(*system_, console_, "\r\n", 2);
  }
  void EraseLeft() override {
    COORD at = Cursor();
    if (at.X == 0) return;
    --at.X;
    Blank(at, 1);
    system_->SetCursor(console_, at);
  }
  void MoveBack(std::size_t rows_up, std::size_t column) override {
    COORD at = Cursor();
    at.Y = static_cast<SHORT>(
        rows_up < static_cast<std::size_t>(at.Y) ? at.Y - static_cast<SHORT>(rows_up) : 0);
    at.X = static_cast<SHORT>(column);
    system_->SetCursor(console_, at);
  }
  void EraseToEnd() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!system_->ScreenInfo(console_, &info)) return;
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
  void EndLine() override { WriteConsoleText(*system_, console_, "\r\n", 2); }

 private:
  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    system_->ScreenInfo(console_, &info);
    return info.dwCursorPosition;
  }
  // Blanks `count` cells from `at`, within one row.
  void Blank(COORD at, DWORD count) { system_->Blank(console_, count, at); }

  ConsoleSystem* system_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
  bool wrap_waits_ = false;
};

class WindowsTerminal final : public TerminalIo {
 public:
  void Use(ConsoleSystem& system) { system_ = &system; }

  Handles Start(BreakWhileWaiting on_break) override;
  // The console's modes are the program's from Start to the end.
  void EditingOn() override {}
  void EditingOff() override {}
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  ReadResult ReadIfReady(char* into, std::size_t most) override;
  bool InputReady() override;
  long Write(Stream stream, const char* data, std::size_t length) override;
  void SeekInputBack(std::uint64_t bytes) override {
    // Only a file can take it back (a pipe cannot seek: nothing is done).
    if (input_type_ == FILE_TYPE_DISK) system_->SeekBy(input_, -static_cast<LONGLONG>(bytes));
  }
  std::size_t Width() override { return width_; }
  CharColumns Columns() override { return nullptr; } // the program's own table
  KeyStatus NextKeyEvent(KeyEvent& next) override;
  ScreenOps* ConsoleScreen() override { return &screen_; }
  bool BreakRequested() override { return gBreak.requested != 0; }
  // The console's width changed since the line was drawn: it is drawn again.
  bool TakeResumed() override {
    const bool resized = resized_;
    resized_ = false;
    return resized;
  }
  bool Suspend() override { return false; } // Ctrl-Z marks the end instead
  void Quit() override {}                   // no such key here
  void BeginBreakEnd() override;
  bool EchoedBreak(Stream) override { return false; }
  void Restore() override {
    gathered_.End();
    RestoreConsole();
  }

 private:
  // What a standard handle written is: not yet looked at, a console, or
  // anything else (written as bytes).
  enum class Kind { kUnknown, kConsole, kBytes };

  bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && system_->GetMode(handle, &mode);
  }
  ReadResult ReadConsoleText(char* into, std::size_t most);
  bool AwaitPipe(ReadResult& ended);
  std::size_t ScreenWidth();

  ConsoleSystem* system_ = nullptr;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  Kind kinds_[3] = {Kind::kUnknown, Kind::kUnknown, Kind::kUnknown}; // by Stream
  bool input_console_ = false;
  // What standard input is, when it is no console: a file or a pipe is read
  // ahead (nothing else: a read from it could wait).
  DWORD input_type_ = FILE_TYPE_UNKNOWN;
  // The first half of a character read from the console whose second half
  // comes with the next read.
  wchar_t high_surrogate_ = 0;
  std::size_t width_ = 80;
  bool resized_ = false;
  class ConsoleScreen screen_;
  GatheredOutput gathered_;
};

Handles WindowsTerminal::Start(BreakWhileWaiting on_break) {
  ConsoleSystem& system = *system_;
  if (!gBreak.made) {
    ::InitializeCriticalSection(&gBreak.lock);
    ::InitializeCriticalSection(&gBreak.read_lock);
    ::EnterCriticalSection(&gBreak.read_lock);
    gBreak.event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gBreak.taken_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gBreak.made = true;
  }
  ::EnterCriticalSection(&gBreak.lock);
  if (gBreak.program_thread != nullptr) ::CloseHandle(gBreak.program_thread);
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &gBreak.program_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  gBreak.requested = 0;
  gBreak.taken = false;
  gBreak.system = &system;
  gBreak.on_break = on_break;
  ::ResetEvent(gBreak.event);
  ::ResetEvent(gBreak.taken_event);
  ::LeaveCriticalSection(&gBreak.lock);
  gSaved = SavedConsole{};
  input_ = system.StandardHandle(STD_INPUT_HANDLE);
  output_ = system.StandardHandle(STD_OUTPUT_HANDLE);
  kinds_[0] = kinds_[1] = kinds_[2] = Kind::kUnknown;
  high_surrogate_ = 0;
  resized_ = false;
  input_console_ = IsConsole(input_);
  const bool output_console = IsConsole(output_);
  Handles handles;
  const bool interactive = input_console_ && output_console;
  handles.interactive = interactive;
  handles.key_events = true;
  handles.output_collected = !output_console;
  input_type_ = input_console_ ? FILE_TYPE_CHAR : system.FileType(input_);
  handles.may_read_ahead = input_type_ == FILE_TYPE_DISK || input_type_ == FILE_TYPE_PIPE;
  system.ClearIgnoredBreak();
  system.TakeBreaks(OnControl);
  if (!interactive && output_console) gathered_.Begin(system, output_);
  if (!interactive) return handles;
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  SavedConsole saved;
  system.GetMode(input_, &saved.input_mode);
  system.GetMode(output_, &saved.output_mode);
  saved.input_code_page = system.CodePage(false);
  saved.output_code_page = system.CodePage(true);
  saved.changed = true;
  gSaved = saved;
  const DWORD input_mode =
      (saved.input_mode | ENABLE_PROCESSED_INPUT) &
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  system.SetMode(input_, input_mode);
  // Escape sequences off, as the program sends none: a console that takes
  // them waits to wrap at the last column. Where it keeps them on all the
  // same, the screen is drawn for the wrap that waits.
  system.SetMode(output_,
                 (saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
                     ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
  DWORD output_mode = 0;
  system.GetMode(output_, &output_mode);
  screen_.Use(system, output_, (output_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
  width_ = ScreenWidth();
  system.SetCodePage(false, kUtf8CodePage);
  system.SetCodePage(true, kUtf8CodePage);
  return handles;
}

long WindowsTerminal::Write(Stream stream, const char* data, std::size_t length) {
  // Also before Start: the answers to the command line.
  const auto index = static_cast<std::size_t>(stream);
  HANDLE handle =
      system_->StandardHandle(stream == Stream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (kinds_[index] == Kind::kUnknown)
    kinds_[index] = IsConsole(handle) ? Kind::kConsole : Kind::kBytes;
  if (gathered_.Running()) {
    if (stream == Stream::kOutput)
      return gathered_.Add(data, length) ? static_cast<long>(length) : -1;
    gathered_.Flush(); // what was shown before it comes first
  }
  if (kinds_[index] == Kind::kConsole)
    return WriteConsoleText(*system_, handle, data, length) ? static_cast<long>(length) : -1;
  const DWORD part = length < 0x100000 ? static_cast<DWORD>(length) : 0x100000;
  DWORD written = 0;
  if (system_->WriteBytes(handle, data, part, &written) && written > 0)
    return static_cast<long>(written);
  // Cut short by the break: what went out, or nothing and again.
  if (::GetLastError() == ERROR_OPERATION_ABORTED) return static_cast<long>(written);
  return -1;
}

// Waits until the pipe of standard input has bytes or its writer closed it,
// or a break is requested: false, with how the read ended, for the break.
bool WindowsTerminal::AwaitPipe(ReadResult& ended) {
  for (DWORD pause = 1;; pause = pause < kLongestPipePauseMs ? 2 * pause : pause) {
    DWORD ready = 0;
    // Where it cannot be looked into, the read waits in the system instead.
    if (!system_->PeekPipe(input_, &ready) || ready > 0) return true;
    if (system_->WaitForAny(1, &gBreak.event, pause) == WAIT_OBJECT_0) {
      ended = {ReadStatus::kInterrupted};
      return false;
    }
  }
}

ReadResult WindowsTerminal::Read(char* into, std::size_t most, int) {
  if (gBreak.requested != 0) return {ReadStatus::kInterrupted};
  if (input_console_) return ReadConsoleText(into, most);
  ReadResult interrupted{ReadStatus::kInterrupted};
  if (input_type_ == FILE_TYPE_PIPE && !AwaitPipe(interrupted)) return interrupted;
  DWORD got = 0;
  ::InterlockedExchange(&gBreak.in_blind_read, 1);
  ::LeaveCriticalSection(&gBreak.read_lock);
  const BOOL read = system_->ReadBytes(input_, into, static_cast<DWORD>(most), &got);
  const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
  ::EnterCriticalSection(&gBreak.read_lock);
  ::InterlockedExchange(&gBreak.in_blind_read, 0);
  if (!read) {
    if (gBreak.requested != 0 || error == ERROR_OPERATION_ABORTED)
      return {ReadStatus::kInterrupted};
    return {FaultOfRead(error)};
  }
  if (got == 0) return {ReadStatus::kEnded};
  return {ReadStatus::kGot, got};
}

// A read of the console as UTF-16, given as UTF-8. At Ctrl-C the console's
// read gives nothing, and the break follows on its own thread: a read that
// gives nothing is the break where it comes within kBreakComingMs, and the
// end of input otherwise.
ReadResult WindowsTerminal::ReadConsoleText(char* into, std::size_t most) {
  constexpr std::size_t kMostUnits = 1024;
  wchar_t wide[kMostUnits + 1];
  // Three bytes at most for each unit (a pair of surrogates takes four for
  // two).
  std::size_t room = most / 3 < kMostUnits ? most / 3 : kMostUnits;
  std::size_t units = 0;
  if (high_surrogate_ != 0) {
    wide[units++] = high_surrogate_;
    high_surrogate_ = 0;
    --room;
  }
  DWORD got = 0;
  if (!system_->ReadText(input_, wide + units, static_cast<DWORD>(room), &got)) {
    const DWORD error = ::GetLastError();
    if (gBreak.requested != 0 || error == ERROR_OPERATION_ABORTED)
      return {ReadStatus::kInterrupted};
    return {FaultOfRead(error)};
  }
  if (got == 0) {
    if (system_->WaitForAny(1, &gBreak.event, kBreakComingMs) == WAIT_OBJECT_0)
      return {ReadStatus::kInterrupted};
    return {ReadStatus::kEnded};
  }
  units += got;
  if (IsHighSurrogate(wide[units - 1])) high_surrogate_ = wide[--units];
  if (units == 0) return Read(into, most, -1);
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), into,
                                           static_cast<int>(most), nullptr, nullptr);
  if (length <= 0) return {ReadStatus::kFailed};
  return {ReadStatus::kGot, static_cast<std::size_t>(length)};
}

bool WindowsTerminal::InputReady() {
  // A file never waits; a pipe when nothing is in it, or when it cannot be
  // looked into; a console is taken as waiting (its events need not be
  // keys).
  if (input_type_ == FILE_TYPE_DISK) return true;
  DWORD ready = 0;
  return input_type_ == FILE_TYPE_PIPE && system_->PeekPipe(input_, &ready) && ready != 0;
}

ReadResult WindowsTerminal::ReadIfReady(char* into, std::size_t most) {
  if (input_type_ != FILE_TYPE_DISK && input_type_ != FILE_TYPE_PIPE)
    return {ReadStatus::kTimedOut};
  // A file's read never waits; a pipe's only when nothing is in it yet, and
  // one whose writer closed it reads as ended. A pipe that cannot be looked
  // into is not read ahead from then on.
  if (input_type_ == FILE_TYPE_PIPE) {
    DWORD ready = 0;
    if (!system_->PeekPipe(input_, &ready)) {
      if (::GetLastError() != ERROR_BROKEN_PIPE) {
        input_type_ = FILE_TYPE_UNKNOWN;
        return {ReadStatus::kTimedOut};
      }
    } else if (ready == 0) {
      return {ReadStatus::kTimedOut};
    }
  }
  DWORD got = 0;
  if (!system_->ReadBytes(input_, into, static_cast<DWORD>(most), &got))
    return {FaultOfRead(::GetLastError())};
  if (got == 0) return {ReadStatus::kEnded};
  return {ReadStatus::kGot, got};
}

std::size_t WindowsTerminal::ScreenWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (system_->ScreenInfo(output_, &info) && info.dwSize.X > 0)
    return static_cast<std::size_t>(info.dwSize.X);
  return 80;
}

// The next key event of the console, waited for together with the break; a
// key held down long enough to repeat comes once, with its repeats. The
// width is looked at with each key: where it changed, the line is drawn
// again (TakeResumed) before the key is applied.
KeyStatus WindowsTerminal::NextKeyEvent(KeyEvent& next) {
  for (;;) {
    const HANDLE waits[2] = {gBreak.event, input_};
    const DWORD waited = system_->WaitForAny(2, waits, INFINITE);
    if (gBreak.requested != 0) return KeyStatus::kInterrupted;
    if (waited == WAIT_FAILED) return KeyStatus::kFailed;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!system_->ReadEvents(input_, &record, 1, &got)) {
      if (gBreak.requested != 0 || ::GetLastError() == ERROR_OPERATION_ABORTED) continue;
      return KeyStatus::kFailed;
    }
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const std::size_t width = ScreenWidth();
    if (width != width_) {
      width_ = width;
      resized_ = true;
    }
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

// Pending keys discarded, and the break taken: from here on nothing cuts
// short the writes of its end.
void WindowsTerminal::BeginBreakEnd() {
  ::EnterCriticalSection(&gBreak.lock);
  gBreak.taken = true;
  ::SetEvent(gBreak.taken_event);
  ::LeaveCriticalSection(&gBreak.lock);
  if (gSaved.changed) system_->FlushInput(input_);
}

class SystemCalls final : public ConsoleSystem {
 public:
  HANDLE StandardHandle(DWORD which) override { return ::GetStdHandle(which); }
  BOOL GetMode(HANDLE handle, DWORD* mode) override { return ::GetConsoleMode(handle, mode); }
  BOOL SetMode(HANDLE handle, DWORD mode) override { return ::SetConsoleMode(handle, mode); }
  DWORD FileType(HANDLE handle) override { return ::GetFileType(handle); }
  UINT CodePage(bool output) override { return output ? ::GetConsoleOutputCP() : ::GetConsoleCP(); }
  void SetCodePage(bool output, UINT code_page) override {
    if (output)
      ::SetConsoleOutputCP(code_page);
    else
      ::SetConsoleCP(code_page);
  }
  void ClearIgnoredBreak() override { ::SetConsoleCtrlHandler(nullptr, FALSE); }
  void TakeBreaks(PHANDLER_ROUTINE handler) override { ::SetConsoleCtrlHandler(handler, TRUE); }
  BOOL ReadBytes(HANDLE handle, char* into, DWORD most, DWORD* got) override {
    return ::ReadFile(handle, into, most, got, nullptr);
  }
  BOOL ReadText(HANDLE console, wchar_t* into, DWORD most, DWORD* got) override {
    return ::ReadConsoleW(console, into, most, got, nullptr);
  }
  BOOL PeekPipe(HANDLE pipe, DWORD* ready) override {
    return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, ready, nullptr);
  }
  BOOL ReadEvents(HANDLE console, INPUT_RECORD* into, DWORD most, DWORD* got) override {
    return ::ReadConsoleInputW(console, into, most, got);
  }
  DWORD WaitForAny(DWORD count, const HANDLE* handles, DWORD timeout_ms) override {
    return ::WaitForMultipleObjects(count, handles, FALSE, timeout_ms);
  }
  BOOL WriteBytes(HANDLE handle, const char* data, DWORD length, DWORD* written) override {
    return ::WriteFile(handle, data, length, written, nullptr);
  }
  BOOL WriteText(HANDLE console, const wchar_t* text, DWORD length, DWORD* written) override {
    return ::WriteConsoleW(console, text, length, written, nullptr);
  }
  BOOL ScreenInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) override {
    return ::GetConsoleScreenBufferInfo(console, info);
  }
  BOOL SetCursor(HANDLE console, COORD at) override {
    return ::SetConsoleCursorPosition(console, at);
  }
  BOOL Blank(HANDLE console, DWORD count, COORD at) override {
    DWORD done = 0;
    return ::FillConsoleOutputCharacterW(console, L' ', count, at, &done);
  }
  BOOL FlushInput(HANDLE console) override { return ::FlushConsoleInputBuffer(console); }
  BOOL SeekBy(HANDLE file, LONGLONG bytes) override {
    LARGE_INTEGER by{};
    by.QuadPart = bytes;
    return ::SetFilePointerEx(file, by, nullptr, FILE_CURRENT);
  }
  BOOL CancelWait(HANDLE thread) override { return ::CancelSynchronousIo(thread); }
};

} // namespace

void RaiseBreak() {
  if (!gBreak.made) return;
  ::InterlockedExchange(&gBreak.requested, 1);
  ::SetEvent(gBreak.event);
  for (int wakes = 0; wakes < kMostWakes; ++wakes) {
    ::EnterCriticalSection(&gBreak.lock);
    const bool taken = gBreak.taken;
    if (!taken && gBreak.system != nullptr) gBreak.system->CancelWait(gBreak.program_thread);
    ::LeaveCriticalSection(&gBreak.lock);
    if (taken || ::WaitForSingleObject(gBreak.taken_event, kWakePauseMs) == WAIT_OBJECT_0) return;
    // Asleep in a read that nothing wakes: the program ends from here.
    if (wakes >= kBlindWakes && gBreak.in_blind_read != 0 && gBreak.on_break.run != nullptr &&
        ::TryEnterCriticalSection(&gBreak.read_lock)) {
      RestoreConsole();
      gBreak.on_break.run(gBreak.on_break.context);
      ::ExitProcess(report::kExitBreak);
    }
  }
}

ConsoleSystem& RealConsoleSystem() {
  static SystemCalls calls;
  return calls;
}

TerminalIo& WindowsTerminalOn(ConsoleSystem& system) {
  static WindowsTerminal terminal;
  terminal.Use(system);
  return terminal;
}

TerminalIo& StandardTerminal() { return WindowsTerminalOn(RealConsoleSystem()); }

} // namespace platform
