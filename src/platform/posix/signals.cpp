// Holding the signals on POSIX: the calling thread's signal mask.

#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

namespace platform {

SignalsHeld::SignalsHeld() : before_{} {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

} // namespace platform
