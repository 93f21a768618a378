#pragma once

// The break on Windows: it comes on a thread of the system's own (RaiseBreak,
// console_system.h), which only requests it and wakes the program's thread:
// every wait for input also waits for the break's event, and a read or
// write that waits in the system is cut short (CancelSynchronousIo). The
// program's thread then acts on the break as on every platform. Only where
// it sleeps in a read that nothing wakes (a pipe that can be neither looked
// into nor cut short, as wine's) does the handler end the program itself,
// through the BreakWhileWaiting given at Start.

#include <windows.h>

#include "platform/terminal_io.h"
#include "platform/windows/console_system.h"

namespace platform::windows {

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
extern BreakShared gBreak;

// At Start, on the program's thread: a fresh break, Ctrl-C and Ctrl-Break
// taken over from `system` (an "ignore Ctrl-C" inherited from the parent
// cleared).
void TakeBreaks(ConsoleSystem& system, BreakWhileWaiting on_break);

// The break taken by the program's thread: from here on nothing cuts short
// the writes of its end.
void BreakTaken();

// Around a read that nothing wakes: the control handler may end the
// program while the read sleeps, and only then.
class BlindRead {
 public:
  BlindRead();
  ~BlindRead();
  BlindRead(const BlindRead&) = delete;
  BlindRead& operator=(const BlindRead&) = delete;
};

} // namespace platform::windows
