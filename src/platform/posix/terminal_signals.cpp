// The signal handlers of the POSIX standard handles: the break's flag, the
// ending signals that restore the terminal and give back what was read
// ahead, the stop and the continue. Everything here is async-signal-safe
// where a handler reaches it.

#include "platform/posix/terminal_signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/signals.h"
#include "report/coverage.h"

namespace platform::posix {

volatile std::sig_atomic_t gBreakRequested = 0;
volatile std::sig_atomic_t gSettings = kOwnSettings;
volatile std::sig_atomic_t gEditing = 0;
volatile std::sig_atomic_t gResumed = 0;
termios gSaved{};
termios gQuiet{};
termios gRaw{};
volatile std::sig_atomic_t gBytesReadAhead = 0;
bool gInputSeekable = false;

namespace {

// The signals whose handler restores the terminal before they act, with the
// action each had at Start, taken over once the terminal is restored.
constexpr std::size_t kMostEndingSignals = 64;
struct StartAction {
  int signal_number;
  struct sigaction action;
};
StartAction gStartActions[kMostEndingSignals]{};
std::size_t gStartActionCount = 0;

// Sets standard input back by `bytes` when it is a file (forward when
// negative); safe in a signal handler.
void SeekBack(std::sig_atomic_t bytes) {
  if (bytes != 0) ::lseek(0, -static_cast<off_t>(bytes), SEEK_CUR);
}

void ApplySettings(const termios& settings) {
  while (::tcsetattr(0, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

void Install(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO; // no SA_RESTART: a blocked read or write returns EINTR
  ::sigaction(signal_number, &action, nullptr);
}

// Takes back the default action of signal_number and lets it act now (the
// signal is blocked inside its own handler until unblocked here).
void ActByDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  report::WriteCoverageProfile();
  ::raise(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Whether a signal came from the terminal's keyboard rather than from kill.
bool SentByKernel(const siginfo_t* info) {
#ifdef SI_KERNEL
  return info != nullptr && info->si_code == SI_KERNEL;
#else
  return info != nullptr && info->si_code != SI_USER;
#endif
}

void OnBreakSignal(int, siginfo_t* info, void*) {
  gBreakRequested = SentByKernel(info) ? kBreakTyped : kBreakSent;
}

// The action signal_number had at Start, or null when it was not taken over.
struct sigaction* ActionAtStart(int signal_number) {
  for (std::size_t i = 0; i < gStartActionCount; ++i) {
    if (gStartActions[i].signal_number == signal_number) {
      return &gStartActions[i].action;
    }
  }
  return nullptr;
}

// A signal whose default action ends the process (SIGTERM, SIGHUP, SIGQUIT,
// a timer, a limit, a crash): the terminal restored, then the action the
// signal had at Start acts: by default the process ends by the same signal,
// so that its parent sees what happened; a handler that was there before
// (a sanitizer's) is called as if it had been reached directly. Should the
// program go on after that, so do the terminal's settings.
void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  if (signal_number == SIGPIPE && gBreakRequested != 0) {
    return; // the failed write goes on to end by the break
  }
  int saved = errno;
  const std::sig_atomic_t settings = gSettings;
  const std::sig_atomic_t ahead = gBytesReadAhead;
  SeekBack(ahead);
  RestoreSettings();
  const struct sigaction* start = ActionAtStart(signal_number);
  if (start != nullptr && (start->sa_flags & SA_SIGINFO) != 0) {
    start->sa_sigaction(signal_number, info, context);
  } else if (start != nullptr && start->sa_handler != SIG_DFL && start->sa_handler != SIG_IGN) {
    start->sa_handler(signal_number);
  } else {
    ActByDefault(signal_number);
    Install(signal_number, OnEndSignal);
  }
  SeekBack(-ahead);
  if (settings != kOwnSettings) {
    UseSettings(settings);
  }
  errno = saved;
}

// SIGTSTP (also raised for Ctrl-Z typed in raw mode): the terminal restored,
// the process stopped; once continued, the program's settings back and a
// line being edited drawn again.
void OnSuspendSignal(int, siginfo_t*, void*) {
  int saved = errno;
  const std::sig_atomic_t settings = gSettings;
  bool editing = gEditing != 0;
  if (editing) {
    if (::write(1, "\r\n", 2) < 0) { // the shell's message goes to a fresh line
    }
  }
  RestoreSettings();
  ActByDefault(SIGTSTP); // stops here until SIGCONT
  Install(SIGTSTP, OnSuspendSignal);
  if (settings != kOwnSettings) {
    UseSettings(settings);
  }
  if (editing) {
    gResumed = 1;
  }
  errno = saved;
}

// SIGCONT: continued, also after a stop the program did not see coming
// (SIGSTOP; SIGTTIN or SIGTTOU when it was put in the background). The
// shell may have changed the settings meanwhile, so the program's go back,
// and a line being edited is shown again. After a Ctrl-Z the handler of
// SIGTSTP does both (the settings are the terminal's own while it runs).
void OnContinueSignal(int, siginfo_t*, void*) {
  int saved = errno;
  if (gSettings != kOwnSettings) {
    UseSettings(gSettings);
  }
  if (gEditing != 0) {
    gResumed = 1;
  }
  errno = saved;
}

} // namespace

// Puts the terminal in the quiet or the raw settings.
void UseSettings(std::sig_atomic_t settings) {
  gSettings = settings;
  ApplySettings(settings == kRawSettings ? gRaw : gQuiet);
}

void RestoreSettings() {
  // The check, the change and the mark as one step: a stop or continue
  // signal handled between the change and the mark would put the program's
  // settings back, and the mark would then hide them. SIGTTOU stays
  // deliverable, so that a program in the background still waits here for
  // the foreground.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigdelset(&all, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  if (gSettings != kOwnSettings) {
    ApplySettings(gSaved);
    gSettings = kOwnSettings;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool IgnoredAtStart(int signal_number) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0) {
    return false;
  }
  return current.sa_handler == SIG_IGN;
}

void TakeBreak() {
  if (!IgnoredAtStart(SIGINT)) {
    Install(SIGINT, OnBreakSignal);
  }
}

void TakeOverEndingSignals() {
  const int fixed[] = {SIGHUP,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                       SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
                       SIGTRAP, SIGILL,    SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV};
  // A later Start in the same process keeps the action each had before the
  // program took it over; one changed since (by a host that runs the program
  // in its own process) is taken afresh. Every signal is held meanwhile, so
  // that no handler reads an action half written.
  const SignalsHeld held;
  auto take_over = [](int signal_number) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) {
      return;
    }
    const bool ours = (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnEndSignal;
    if (!ours) {
      if (current.sa_handler == SIG_IGN) {
        return;
      }
      struct sigaction* known = ActionAtStart(signal_number);
      if (known == nullptr) {
        if (gStartActionCount == kMostEndingSignals) {
          return;
        }
        gStartActions[gStartActionCount] = {signal_number, current};
        ++gStartActionCount;
      } else {
        *known = current;
      }
    }
    Install(signal_number, OnEndSignal);
  };
  for (int signal_number : fixed) {
    take_over(signal_number);
  }
#ifdef SIGRTMIN
  // The real-time signals end the process by default too.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    take_over(signal_number);
  }
#endif
}

void TakeStops(bool suspend_ignored) {
  if (!suspend_ignored) {
    Install(SIGTSTP, OnSuspendSignal);
  }
  Install(SIGCONT, OnContinueSignal);
}

} // namespace platform::posix
