#pragma once

// The Windows console where a line is edited: its keys read as key events,
// waited for together with the break, and the line drawn through the
// console's own calls (platform/key_console.h).

#include <windows.h>

#include <cstddef>

#include "platform/key_console.h"
#include "platform/screen_ops.h"
#include "platform/windows/console_system.h"

namespace platform::windows {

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

  void Write(const char* data, std::size_t length) override;
  void ToNextRow() override;
  void EraseLeft() override;
  void MoveBack(std::size_t rows_up, std::size_t column) override;
  void EraseToEnd() override;
  void EndLine() override;

 private:
  COORD Cursor() const;
  // Blanks `count` cells from `at`, within one row.
  void Blank(COORD at, DWORD count) { system_->Blank(console_, count, at); }

  ConsoleSystem* system_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
  bool wrap_waits_ = false;
};

class WindowsKeyConsole final : public KeyConsole {
 public:
  // The console of `input` and `output`, its width read now.
  void Use(ConsoleSystem& system, HANDLE input, HANDLE output, bool wrap_waits);

  // The next key event, waited for together with the break; a key held
  // down long enough to repeat comes once, with its repeats. The width is
  // looked at with each key: where it changed, the line is drawn again
  // (TakeResized) before the key is applied.
  KeyStatus NextKeyEvent(KeyEvent& next) override;
  bool TakeResized() override {
    const bool resized = resized_;
    resized_ = false;
    return resized;
  }
  ScreenOps& Screen() override { return screen_; }

  // The width of the screen's rows, as last looked at.
  std::size_t Width() const { return width_; }

 private:
  std::size_t ScreenWidth();

  ConsoleSystem* system_ = nullptr;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  std::size_t width_ = 80;
  bool resized_ = false;
  ConsoleScreen screen_;
};

} // namespace platform::windows
