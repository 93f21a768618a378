// The Windows console where a line is edited (key_console.h).

#include "platform/windows/key_console.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/windows/console_break.h"
#include "platform/windows/console_output.h"

namespace platform::windows {
namespace {

// The longest line the line editor takes (its kLineLimit), whose rows the
// erasing reaches.
constexpr std::size_t kLongestLine = 126;

} // namespace

void ConsoleScreen::Write(const char* data, std::size_t length) {
  WriteConsoleText(*system_, console_, data, length);
}

void ConsoleScreen::ToNextRow() {
  // A console that wraps at once stands at the next row's start already.
  if (wrap_waits_) WriteConsoleText(*system_, console_, "\r\n", 2);
}

void ConsoleScreen::EraseLeft() {
  COORD at = Cursor();
  // Nothing is erased at column 0, so the row above is never reached. Cursor starts from zeros, so
  // a failed look at the screen that fills in nothing ends here too.
  if (at.X == 0) return;
  --at.X;
  Blank(at, 1);
  system_->SetCursor(console_, at);
}

void ConsoleScreen::MoveBack(std::size_t rows_up, std::size_t column) {
  COORD at = Cursor();
  // The comparison comes before the cast, so rows_up fits a SHORT where it is subtracted: 5 rows
  // up from row 3 gives row 0. `column` is the column itself, not a distance.
  at.Y = static_cast<SHORT>(
      rows_up < static_cast<std::size_t>(at.Y) ? at.Y - static_cast<SHORT>(rows_up) : 0);
  at.X = static_cast<SHORT>(column);
  system_->SetCursor(console_, at);
}

void ConsoleScreen::EraseToEnd() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!system_->ScreenInfo(console_, &info)) return;
  // The rest of the cursor's row, and the rows below it that a whole
  // line can reach: the editor erases only what it has shown.
  const SHORT width = info.dwSize.X > 0 ? info.dwSize.X : 1;
  // At a width of 80 this is 252 / 80 + 1 = 4 rows below the cursor's; the 1 makes up for the
  // division rounding down.
  const auto line_rows = static_cast<SHORT>(2 * kLongestLine / static_cast<std::size_t>(width) + 1);
  const COORD at = info.dwCursorPosition;
  SHORT last = static_cast<SHORT>(at.Y + line_rows);
  // In a buffer of 300 rows, a cursor at row 297 with 4 rows to go would give 301, so the last
  // row, 299, is taken.
  if (last > info.dwSize.Y - 1) last = static_cast<SHORT>(info.dwSize.Y - 1);
  Blank(at, static_cast<DWORD>(width - at.X));
  for (SHORT row = static_cast<SHORT>(at.Y + 1); row <= last; ++row)
    Blank(COORD{0, row}, static_cast<DWORD>(width));
}

void ConsoleScreen::EndLine() { WriteConsoleText(*system_, console_, "\r\n", 2); }

COORD ConsoleScreen::Cursor() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  system_->ScreenInfo(console_, &info);
  return info.dwCursorPosition;
}

void WindowsKeyConsole::Use(ConsoleSystem& system, HANDLE input, HANDLE output, bool wrap_waits) {
  system_ = &system;
  input_ = input;
  output_ = output;
  resized_ = false;
  screen_.Use(system, output, wrap_waits);
  // ScreenWidth uses system_ and output_, so it comes after both are set. The first key then
  // counts as a resize only if the width has changed since.
  width_ = ScreenWidth();
}

std::size_t WindowsKeyConsole::ScreenWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (system_->ScreenInfo(output_, &info) && info.dwSize.X > 0)
    return static_cast<std::size_t>(info.dwSize.X);
  return 80;
}

KeyStatus WindowsKeyConsole::NextKeyEvent(KeyEvent& next) {
  for (;;) {
    const HANDLE waits[2] = {gBreak.event, input_};
    const DWORD waited = system_->WaitForAny(2, waits, INFINITE);
    // Tested before the wait's result, so that a break wins over a key that is ready and over a
    // failed wait.
    if (gBreak.requested != 0) return KeyStatus::kInterrupted;
    if (waited == WAIT_FAILED) return KeyStatus::kFailed;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!system_->ReadEvents(input_, &record, 1, &got)) {
      // A read cut short is no failure: the loop goes round, and after a break the raised event
      // ends the next wait at once.
      if (gBreak.requested != 0 || ::GetLastError() == ERROR_OPERATION_ABORTED) continue;
      return KeyStatus::kFailed;
    }
    // Other records, such as mouse or focus events, are taken off the queue and dropped; a resize
    // is noticed only at the next key.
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
    // AltGr comes as right Alt together with left Ctrl, so Alt counts only without Ctrl. Key-ups
    // are passed on as well, and a repeat count of 0 becomes 1.
    next = KeyEvent{event.bKeyDown != FALSE, event.wVirtualKeyCode,
                    static_cast<char16_t>(event.uChar.UnicodeChar), alt && !ctrl,
                    static_cast<std::uint16_t>(event.wRepeatCount > 0 ? event.wRepeatCount : 1)};
    return KeyStatus::kKey;
  }
}

} // namespace platform::windows
