#pragma once

// Holding the signals while worker threads start, so that none of them
// starts with a signal it could take: the program's signals are acted on by
// its main thread alone. One file for each platform (posix/signals.cpp,
// windows/signals.cpp).

#if !defined(_WIN32)
#include <signal.h> // sigset_t
#endif

namespace platform {

// Every signal blocked in the calling thread while it lives, the thread's
// own mask put back at its end: threads started meanwhile start with every
// signal blocked, before their first instruction.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t before_; // the thread's own mask
#endif
};

} // namespace platform
