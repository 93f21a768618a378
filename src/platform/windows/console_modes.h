#pragma once

// The console's modes and code pages on Windows: the program's own taken at
// Start, where standard input and output are both the console, and the
// console's put back as they were by every way out (Restore, the break's
// handler, an unhandled exception).
//
// The program's: input without the console's line editing and echo (keys
// typed ahead wait in the console's buffer and are shown by the line editor
// at the prompt that takes them), Ctrl-C and Ctrl-Break still raising the
// break; output with its control characters acted on and long rows wrapped
// at once (no escape sequences, so no wrap that waits for the next
// character). Both code pages are UTF-8 meanwhile.

#include <windows.h>

#include "platform/windows/console_system.h"

namespace platform::windows {

// The console's modes and code pages at Start.
struct SavedConsole {
  bool changed = false;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
};
extern SavedConsole gSaved;

// Forgets the modes of an earlier Start: nothing to put back.
void ForgetConsoleModes();

// Takes the program's modes and code pages on the console of `input` and
// `output`, the console's own kept: true where the console keeps its wrap
// waiting at the last column all the same.
bool TakeConsoleModes(ConsoleSystem& system, HANDLE input, HANDLE output);

// Puts the console's modes and code pages back as they were at Start.
void RestoreConsole();

} // namespace platform::windows
