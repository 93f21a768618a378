#pragma once

// The standard handles on Windows (windows/terminal_io.cpp) over the
// system's calls they make, gathered in ConsoleSystem so that a test can
// put a console of its own in their place: one that reads no bytes at
// Ctrl-C, gives Alt key-ups, repeat counts and width changes, or pipes that
// are empty or closed, as a real console and real pipes do and wine does
// not.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/terminal_io.h"

namespace platform {

// Each call as the system's function of the same purpose, its error (where
// it fails) left for GetLastError.
class ConsoleSystem {
 public:
  virtual HANDLE StandardHandle(DWORD which) = 0;       // GetStdHandle
  virtual BOOL GetMode(HANDLE handle, DWORD* mode) = 0; // GetConsoleMode
  virtual BOOL SetMode(HANDLE handle, DWORD mode) = 0;  // SetConsoleMode
  virtual DWORD FileType(HANDLE handle) = 0;            // GetFileType
  virtual UINT CodePage(bool output) = 0;               // GetConsole(Output)CP
  virtual void SetCodePage(bool output, UINT code_page) = 0;
  // SetConsoleCtrlHandler(nullptr, FALSE): an "ignore Ctrl-C" inherited
  // from the parent cleared.
  virtual void ClearIgnoredBreak() = 0;
  // Ctrl-C and Ctrl-Break to `handler`.
  virtual void TakeBreaks(PHANDLER_ROUTINE handler) = 0;
  virtual BOOL ReadBytes(HANDLE handle, char* into, DWORD most, DWORD* got) = 0;    // ReadFile
  virtual BOOL ReadText(HANDLE console, wchar_t* into, DWORD most, DWORD* got) = 0; // ReadConsoleW
  virtual BOOL PeekPipe(HANDLE pipe, DWORD* ready) = 0;                             // PeekNamedPipe
  virtual BOOL ReadEvents(HANDLE console, INPUT_RECORD* into, DWORD most, DWORD* got) = 0;
  // WaitForMultipleObjects for any one of them.
  virtual DWORD WaitForAny(DWORD count, const HANDLE* handles, DWORD timeout_ms) = 0;
  virtual BOOL WriteBytes(HANDLE handle, const char* data, DWORD length, DWORD* written) = 0;
  virtual BOOL WriteText(HANDLE console, const wchar_t* text, DWORD length, DWORD* written) = 0;
  virtual BOOL ScreenInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) = 0;
  virtual BOOL SetCursor(HANDLE console, COORD at) = 0;
  virtual BOOL Blank(HANDLE console, DWORD count, COORD at) = 0; // FillConsoleOutputCharacterW
  virtual BOOL FlushInput(HANDLE console) = 0;
  virtual BOOL SeekBy(HANDLE file, LONGLONG bytes) = 0;
  // CancelSynchronousIo: the thread's read or write that waits returns.
  virtual BOOL CancelWait(HANDLE thread) = 0;

 protected:
  ConsoleSystem() = default;
  ConsoleSystem(const ConsoleSystem&) = default;
  ConsoleSystem& operator=(const ConsoleSystem&) = default;
  ~ConsoleSystem() = default;
};

// The system's own calls.
ConsoleSystem& RealConsoleSystem();

// What the console's control handler does at Ctrl-C or Ctrl-Break, on the
// thread the system runs it on: the break is requested, and the program's
// thread, where it waits for input or output, is woken to act on it (see
// console_break.cpp).
void RaiseBreak();

// The standard handles over `system`. One at a time: the break is the
// process's.
TerminalIo& WindowsTerminalOn(ConsoleSystem& system);

} // namespace platform
