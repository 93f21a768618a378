// The console's modes and code pages on Windows (console_modes.h).

#include "platform/windows/console_modes.h"

#include <windows.h>

#include "platform/windows/console_break.h"

namespace platform::windows {

SavedConsole gSaved;

namespace {

constexpr UINT kUtf8CodePage = 65001;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void ForgetConsoleModes() { gSaved = SavedConsole{}; }

bool TakeConsoleModes(ConsoleSystem& system, HANDLE input, HANDLE output) {
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  SavedConsole saved;
  system.GetMode(input, &saved.input_mode);
  system.GetMode(output, &saved.output_mode);
  saved.input_code_page = system.CodePage(false);
  saved.output_code_page = system.CodePage(true);
  saved.changed = true;
  gSaved = saved;
  const DWORD input_mode =
      (saved.input_mode | ENABLE_PROCESSED_INPUT) &
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  system.SetMode(input, input_mode);
  // Escape sequences off, as the program sends none: a console that takes
  // them waits to wrap at the last column. Where it keeps them on all the
  // same, the screen is drawn for the wrap that waits.
  system.SetMode(output, (saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
                             ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
  DWORD output_mode = 0;
  system.GetMode(output, &output_mode);
  system.SetCodePage(false, kUtf8CodePage);
  system.SetCodePage(true, kUtf8CodePage);
  return (output_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void RestoreConsole() {
  const SavedConsole saved = gSaved;
  ConsoleSystem* const system = gBreak.system;
  if (!saved.changed || system == nullptr) return;
  system->SetMode(system->StandardHandle(STD_INPUT_HANDLE), saved.input_mode);
  system->SetMode(system->StandardHandle(STD_OUTPUT_HANDLE), saved.output_mode);
  system->SetCodePage(false, saved.input_code_page);
  system->SetCodePage(true, saved.output_code_page);
}

} // namespace platform::windows
