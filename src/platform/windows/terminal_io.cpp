// The standard handles on Windows: files, pipes and the console. In a
// console the line editor's keys are read as key events and its screen drawn
// through the console's own calls (key_console.cpp); the console's modes
// (console_modes.cpp), the break (console_break.cpp) and text written to the
// console (console_output.cpp) have files of their own, and the system's
// calls come through ConsoleSystem (console_system.h).
//
// Standard input and output are read and written as bytes (ReadFile,
// WriteFile), so nothing changes them: no CR is added before LF, and byte
// 0x1A is no end of input. A console is read and written as UTF-16
// (ReadConsoleW, WriteConsoleW), whatever its code pages. "A console" is a
// handle whose console mode can be read: NUL, a pipe and a file have none.
//
// In the console the program keeps its own modes from Start to the end, and
// every way out puts the console's modes and code pages back as they were.
// Every wait for input also waits for the break's event: a pipe is looked
// into between short waits for it, key events are waited for together with
// it.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/terminal_io.h"
#include "platform/windows/console_break.h"
#include "platform/windows/console_modes.h"
#include "platform/windows/console_output.h"
#include "platform/windows/console_system.h"
#include "platform/windows/key_console.h"

namespace platform {
namespace {

using namespace windows; // the break, the modes, the console's text and keys

// How long a console's read that gave nothing waits for the break that
// came with it: at Ctrl-C the read returns at once, and the control
// handler runs a moment later on a thread of its own.
constexpr DWORD kBreakComingMs = 500;

// The longest pause between two looks into an empty pipe.
constexpr DWORD kLongestPipePauseMs = 16;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// How a read of standard input that failed with `error` ended input: a pipe
// whose writer closed it, or a file at its end, has ended; anything else failed.
ReadStatus FaultOfRead(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? ReadStatus::kEnded
                                                                 : ReadStatus::kFailed;
}

class WindowsTerminal final : public TerminalIo,
                              public StandardStreams,
                              public TerminalModes,
                              public BreakAndStop {
 public:
  void Use(ConsoleSystem& system) { system_ = &system; }

  Handles Start(BreakWhileWaiting on_break) override;
  StandardStreams& Streams() override { return *this; }
  TerminalModes& Modes() override { return *this; }
  BreakAndStop& Breaks() override { return *this; }

  // Files, pipes and the console, as bytes or as UTF-16.
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  ReadResult ReadIfReady(char* into, std::size_t most) override;
  bool InputReady() override;
  long Write(Stream stream, const char* data, std::size_t length) override;
  void SeekInputBack(std::uint64_t bytes) override {
    // Only a file can take it back (a pipe cannot seek: nothing is done).
    if (input_type_ == FILE_TYPE_DISK) system_->SeekBy(input_, -static_cast<LONGLONG>(bytes));
  }

  // The console's modes are the program's from Start to the end.
  void EditingOn() override {}
  void EditingOff() override {}
  std::size_t Width() override { return keys_.Width(); }
  CharColumns Columns() override { return nullptr; } // the program's own table
  void Restore() override {
    gathered_.End();
    RestoreConsole();
  }

  // The break from the console's control handler; no stops.
  bool BreakRequested() override { return gBreak.requested != 0; }
  void BeginBreakEnd() override;
  bool EchoedBreak(Stream) override { return false; }
  bool TakeResumed() override { return false; } // a change of width: the key console's
  bool Suspend() override { return false; }     // Ctrl-Z marks the end instead
  void Quit() override {}                       // no such key here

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
  WindowsKeyConsole keys_;
  GatheredOutput gathered_;
};

Handles WindowsTerminal::Start(BreakWhileWaiting on_break) {
  ConsoleSystem& system = *system_;
  ForgetConsoleModes();
  input_ = system.StandardHandle(STD_INPUT_HANDLE);
  output_ = system.StandardHandle(STD_OUTPUT_HANDLE);
  kinds_[0] = kinds_[1] = kinds_[2] = Kind::kUnknown;
  high_surrogate_ = 0;
  input_console_ = IsConsole(input_);
  const bool output_console = IsConsole(output_);
  Handles handles;
  const bool interactive = input_console_ && output_console;
  handles.interactive = interactive;
  handles.output_collected = !output_console;
  input_type_ = input_console_ ? FILE_TYPE_CHAR : system.FileType(input_);
  handles.may_read_ahead = input_type_ == FILE_TYPE_DISK || input_type_ == FILE_TYPE_PIPE;
  TakeBreaks(system, on_break);
  if (!interactive && output_console) gathered_.Begin(system, output_);
  if (!interactive) return handles;
  const bool wrap_waits = TakeConsoleModes(system, input_, output_);
  keys_.Use(system, input_, output_, wrap_waits);
  handles.key_console = &keys_;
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
  BOOL read = FALSE;
  DWORD error = ERROR_SUCCESS;
  {
    const BlindRead blind;
    read = system_->ReadBytes(input_, into, static_cast<DWORD>(most), &got);
    if (!read) error = ::GetLastError();
  }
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

// Pending keys discarded, and the break taken: from here on nothing cuts
// short the writes of its end.
void WindowsTerminal::BeginBreakEnd() {
  BreakTaken();
  if (gSaved.changed) system_->FlushInput(input_);
}

} // namespace

TerminalIo& WindowsTerminalOn(ConsoleSystem& system) {
  static WindowsTerminal terminal;
  terminal.Use(system);
  return terminal;
}

TerminalIo& StandardTerminal() { return WindowsTerminalOn(RealConsoleSystem()); }

} // namespace platform