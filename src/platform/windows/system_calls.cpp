// The system's own calls behind the Windows standard handles: each as the
// function of the same purpose (console_system.h).

#include <windows.h>

#include "platform/windows/console_system.h"

namespace platform {
namespace {

// Hands each ConsoleSystem call straight to Win32 and keeps no state. Results come back as the
// system gave them, so a caller learns the reason for a failure from GetLastError, before another
// call changes it. StandardTerminal gets the one instance through RealConsoleSystem.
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
  // A null handler with FALSE ends the ignoring of Ctrl-C, which a process can inherit from its
  // parent.
  void ClearIgnoredBreak() override { ::SetConsoleCtrlHandler(nullptr, FALSE); }
  void TakeBreaks(PHANDLER_ROUTINE handler) override { ::SetConsoleCtrlHandler(handler, TRUE); }
  BOOL ReadBytes(HANDLE handle, char* into, DWORD most, DWORD* got) override {
    return ::ReadFile(handle, into, most, got, nullptr);
  }
  BOOL ReadText(HANDLE console, wchar_t* into, DWORD most, DWORD* got) override {
    return ::ReadConsoleW(console, into, most, got, nullptr);
  }
  // With no buffer to fill, the bytes stay in the pipe and only their count comes back.
  BOOL PeekPipe(HANDLE pipe, DWORD* ready) override {
    return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, ready, nullptr);
  }
  BOOL ReadEvents(HANDLE console, INPUT_RECORD* into, DWORD most, DWORD* got) override {
    return ::ReadConsoleInputW(console, into, most, got);
  }
  // FALSE: one signalled handle ends the wait. The second of two gives WAIT_OBJECT_0 + 1.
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
  // The run goes on past a row's end: in a buffer 80 wide, 100 cells from column 70 blank 10, 80
  // and 10.
  BOOL Blank(HANDLE console, DWORD count, COORD at) override {
    DWORD done = 0;
    return ::FillConsoleOutputCharacterW(console, L' ', count, at, &done);
  }
  BOOL FlushInput(HANDLE console) override { return ::FlushConsoleInputBuffer(console); }
  // Relative to the current position: -5 at byte 20 leads to byte 15.
  BOOL SeekBy(HANDLE file, LONGLONG bytes) override {
    LARGE_INTEGER by{};
    by.QuadPart = bytes;
    return ::SetFilePointerEx(file, by, nullptr, FILE_CURRENT);
  }
  // The cancelled call fails with ERROR_OPERATION_ABORTED, which WindowsTerminal::Read reports as
  // interrupted.
  BOOL CancelWait(HANDLE thread) override { return ::CancelSynchronousIo(thread); }
};

} // namespace

ConsoleSystem& RealConsoleSystem() {
  // Built at the first call and kept until exit, so the reference stays valid.
  static SystemCalls calls;
  return calls;
}

} // namespace platform
