// The break on Windows: the control handler's side and what the program's
// thread does with it (console_break.h).

#include "platform/windows/console_break.h"

#include <windows.h>

#include "platform/windows/console_modes.h"
#include "report/end.h"

namespace platform {
namespace windows {

BreakShared gBreak;

namespace {

// How long the control handler goes on waking the program's thread until
// it takes the break: a read or write it cut short a moment before that
// thread went into it does not hold it.
constexpr DWORD kWakePauseMs = 20;
constexpr int kMostWakes = 250;
// The wake-ups after which a read that nothing wakes is given up on.
constexpr int kBlindWakes = 10;

BOOL WINAPI OnControl(DWORD event) {
  // Closing the console window, logging off, shutting down: the system's
  // own end, at once.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RaiseBreak();
  return TRUE;
}

} // namespace

void TakeBreaks(ConsoleSystem& system, BreakWhileWaiting on_break) {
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
  system.ClearIgnoredBreak();
  system.TakeBreaks(OnControl);
}

void BreakTaken() {
  ::EnterCriticalSection(&gBreak.lock);
  gBreak.taken = true;
  ::SetEvent(gBreak.taken_event);
  ::LeaveCriticalSection(&gBreak.lock);
}

BlindRead::BlindRead() {
  ::InterlockedExchange(&gBreak.in_blind_read, 1);
  ::LeaveCriticalSection(&gBreak.read_lock);
}

BlindRead::~BlindRead() {
  ::EnterCriticalSection(&gBreak.read_lock);
  ::InterlockedExchange(&gBreak.in_blind_read, 0);
}

} // namespace windows

using namespace windows; // the break shared with the program's thread, the pauses of the wake-ups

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

} // namespace platform
