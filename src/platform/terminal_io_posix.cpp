// The standard handles on POSIX: file descriptors, terminal settings and
// signals.
//
// On a terminal the program keeps it in one of two settings of its own
// from Start to the end, entered and left with TCSADRAIN, so that keys typed
// ahead and pasted lines are kept:
//   quiet, between lines: no echo and no line editing by the terminal, so a
//     key typed while the program is busy is shown once, by the line editor
//     at the prompt that takes it; output processing is the terminal's own,
//     and Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals (the SIGINT
//     handler only sets a flag that the next read or output acts on);
//   raw, while a line is edited: every key reaches the editor, in order.
// Every way out puts the terminal's own settings back, and so does a stop.
//
// Keys come as bytes, decoded by the terminal above; it draws the line with
// the escape sequences of terminal/escape_sequences.h. Nothing here asks the
// terminal anything (no cursor-position request), so nothing but the
// dialogue's own bytes reaches redirected output.

#include "platform/terminal_io.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h> // wcwidth

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <optional>

#include "platform/signals.h"
#include "report/coverage.h"

namespace platform {
namespace {

constexpr std::size_t kDefaultWidth = 80;

// State the signal handlers share with the program, and only that: set or
// read inside a handler, so each is a volatile sig_atomic_t or is written
// only before the handlers are installed.
//
// gBreakRequested is set by the SIGINT handler and acted on by the terminal
// above; a break typed on the terminal (sent by the kernel) is told from
// one sent by kill.
constexpr std::sig_atomic_t kBreakSent = 1;
constexpr std::sig_atomic_t kBreakTyped = 2;
volatile std::sig_atomic_t gBreakRequested = 0;
// Which settings the terminal has: its own, quiet or raw. Set before they
// are applied, so that a signal arriving meanwhile restores them.
constexpr std::sig_atomic_t kOwnSettings = 0;
constexpr std::sig_atomic_t kQuietSettings = 1;
constexpr std::sig_atomic_t kRawSettings = 2;
volatile std::sig_atomic_t gSettings = kOwnSettings;
// A line is being edited: a stop and continue must bring raw mode back.
volatile std::sig_atomic_t gEditing = 0;
// Continued after a stop while editing: the line is to be shown again.
volatile std::sig_atomic_t gResumed = 0;
// The terminal's own settings, the quiet and the raw ones, fixed at Start.
termios gSaved{};
termios gQuiet{};
termios gRaw{};
// The signals whose handler restores the terminal before they act, with the
// action each had at Start, taken over once the terminal is restored.
constexpr std::size_t kMostEndingSignals = 64;
struct StartAction {
  int signal_number;
  struct sigaction action;
};
StartAction gStartActions[kMostEndingSignals]{};
std::size_t gStartActionCount = 0;
// The bytes read ahead of the line reader's read, which an ending signal's
// handler gives back to a file (the ring itself is no object for a handler
// to read): at most kRingChunks - 1 reads, which fits.
volatile std::sig_atomic_t gBytesReadAhead = 0;
// Standard input can be set back (a file): reads ahead are counted in
// gBytesReadAhead with every signal held, so that a handler never finds a read
// done and not yet counted. Set at Start, before the handlers.
bool gInputSeekable = false;

// Sets standard input back by `bytes` when it is a file (forward when
// negative); safe in a signal handler.
void SeekBack(std::sig_atomic_t bytes) {
  if (bytes != 0) ::lseek(0, -static_cast<off_t>(bytes), SEEK_CUR);
}

void ApplySettings(const termios& settings) {
  while (::tcsetattr(0, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// Puts the terminal in the quiet or the raw settings.
void UseSettings(std::sig_atomic_t settings) {
  gSettings = settings;
  ApplySettings(settings == kRawSettings ? gRaw : gQuiet);
}

// Puts the terminal's own settings back, as every way out must (also from
// the signal handlers).
void RestoreSettings();

// The terminal on fd has shown a typed Ctrl-C as "^C" itself: the break
// came from its keyboard (fd is the controlling terminal) while it echoed
// control keys.
bool BreakEchoed(int fd) {
#ifdef ECHOCTL
  constexpr tcflag_t kEchoControl = ECHO | ECHOCTL;
#else
  constexpr tcflag_t kEchoControl = ECHO; // terminals show control keys as ^C by default
#endif
  termios now{};
  return gBreakRequested == kBreakTyped && ::tcgetpgrp(fd) >= 0 && ::tcgetattr(fd, &now) == 0 &&
         (now.c_lflag & kEchoControl) == kEchoControl;
}

bool IgnoredAtStart(int signal_number) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0) {
    return false;
  }
  return current.sa_handler == SIG_IGN;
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

// Takes over every signal whose default action ends the process and that
// is not ignored, keeping the action it had: on a terminal and off it
// alike, where what was read ahead is given back and SIGPIPE must not cut a
// break short.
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

// Started in the background (`trapezoid &`): stops, as the terminal stops
// it at its first change of the settings, so that the settings kept as the
// terminal's own are read once it is in the foreground and not those that
// a shell's line editor has at its prompt. Goes on at once where a
// background change is allowed (SIGTTOU ignored or blocked) or where the
// stop is not possible (an orphaned process group).
void AwaitForeground() {
  // Not the controlling terminal (tcgetpgrp fails): nothing stops a change.
  const pid_t foreground = ::tcgetpgrp(0);
  if (foreground < 0 || foreground == ::getpgrp() || IgnoredAtStart(SIGTTOU)) {
    return;
  }
  sigset_t blocked;
  if (::sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGTTOU) == 1) {
    return;
  }
  ::kill(0, SIGTTOU);
}

enum class Wait { Ready, TimedOut, Interrupted };

// Waits until fd 0 has something to read (or ended); Interrupted at once
// when a break is requested or a line is to be shown again. SIGINT, SIGTSTP and
// SIGCONT are kept blocked between looking at the flags and sleeping (the
// sleep unblocks them), so one arriving in that gap still wakes the wait
// instead of being noticed only at the next key. timeout_ms < 0 waits
// without limit.
Wait WaitForInput(int timeout_ms) {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGINT);
  sigaddset(&watched, SIGTSTP);
  sigaddset(&watched, SIGCONT);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &watched, &before);
  if (gBreakRequested != 0 || gResumed != 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return Wait::Interrupted;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(0, &readable);
  timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  int ready = ::pselect(1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit, &before);
  int saved = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready == 0) {
    return Wait::TimedOut;
  }
  if (ready < 0 && saved == EINTR) {
    return Wait::Interrupted;
  }
  return Wait::Ready; // readable, or read() reports what is wrong with fd 0
}

// The columns a typed character takes under the user's locale: decoded by
// mbrtowc, measured by wcwidth. One the locale cannot decode (a UTF-8
// character under a locale of single bytes) counts as one column, as does a
// printable one the locale has no width for; a control character is not
// shown.
int LocaleColumns(const char* bytes, std::size_t length) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  if (std::mbrtowc(&wide, bytes, length, &state) != length) {
    return 1;
  }
  const int columns = ::wcwidth(wide);
  if (columns >= 0) {
    return columns;
  }
  return std::iswcntrl(static_cast<std::wint_t>(wide)) != 0 ? -1 : 1;
}

std::size_t ScreenWidth() {
  winsize size{};
  if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
}

// Fills in a read's result from what read() returned.
ReadResult ReadOutcome(ssize_t n) {
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return {ReadStatus::kInterrupted};
  }
  if (n < 0) {
    return {ReadStatus::kFailed};
  }
  if (n == 0) {
    return {ReadStatus::kEnded};
  }
  return {ReadStatus::kGot, static_cast<std::size_t>(n)};
}

class PosixTerminal final : public TerminalIo {
 public:
  Handles Start(BreakWhileWaiting) override;
  void EditingOn() override {
    gResumed = 0;
    gEditing = 1;
    UseSettings(kRawSettings);
  }
  void EditingOff() override {
    gEditing = 0;
    UseSettings(kQuietSettings);
  }
  ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  ReadResult ReadIfReady(char* into, std::size_t most) override;
  bool InputReady() override {
    pollfd input{0, POLLIN, 0};
    return ::poll(&input, 1, 0) != 0;
  }
  long Write(Stream stream, const char* data, std::size_t length) override;
  void SeekInputBack(std::uint64_t bytes) override {
    const SignalsHeld held; // an ending signal must not give them back twice
    gBytesReadAhead = 0;
    // Only a file can take it back (a pipe cannot seek: nothing is done).
    ::lseek(0, -static_cast<off_t>(bytes), SEEK_CUR);
  }
  void ReadAheadTaken(std::size_t bytes) override {
    gBytesReadAhead = gBytesReadAhead - static_cast<std::sig_atomic_t>(bytes);
  }
  std::size_t Width() override { return ScreenWidth(); }
  CharColumns Columns() override { return LocaleColumns; }
  KeyStatus NextKeyEvent(KeyEvent&) override { return KeyStatus::kFailed; } // keys come as bytes
  ScreenOps* ConsoleScreen() override { return nullptr; }
  bool BreakRequested() override { return gBreakRequested != 0; }
  bool TakeResumed() override {
    if (gResumed == 0) return false;
    gResumed = 0;
    return true;
  }
  bool Suspend() override {
    if (!suspend_ignored_) {
      ::raise(SIGTSTP);
    }
    return true;
  }
  void Quit() override {
    if (!quit_ignored_) {
      ::raise(SIGQUIT);
    }
  }
  void BeginBreakEnd() override;
  bool EchoedBreak(Stream stream) override { return BreakEchoed(static_cast<int>(stream)); }
  void Restore() override { RestoreSettings(); }

 private:
  bool quit_ignored_ = false;
  bool suspend_ignored_ = false;
};

Handles PosixTerminal::Start(BreakWhileWaiting) {
  gBreakRequested = 0;
  Handles handles;
  const bool input_is_terminal = ::isatty(0) == 1;
  handles.may_read_ahead = !input_is_terminal;
  gInputSeekable = !input_is_terminal && ::lseek(0, 0, SEEK_CUR) >= 0;
  gBytesReadAhead = 0;
  handles.interactive = input_is_terminal && ::isatty(1) == 1;
  if (handles.interactive) {
    AwaitForeground();
    handles.interactive = ::tcgetattr(0, &gSaved) == 0;
  }
  handles.output_collected = ::isatty(1) != 1;
  if (!IgnoredAtStart(SIGINT)) {
    Install(SIGINT, OnBreakSignal);
  }
  TakeOverEndingSignals();
  if (!handles.interactive) {
    return handles;
  }
  // Typed characters are measured in the user's locale.
  std::setlocale(LC_CTYPE, "");
  gQuiet = gSaved;
  gQuiet.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  gQuiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  gQuiet.c_cc[VMIN] = 1;
  gQuiet.c_cc[VTIME] = 0;
  gRaw = gQuiet;
  gRaw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  quit_ignored_ = IgnoredAtStart(SIGQUIT);
  suspend_ignored_ = IgnoredAtStart(SIGTSTP);
  if (!suspend_ignored_) {
    Install(SIGTSTP, OnSuspendSignal);
  }
  Install(SIGCONT, OnContinueSignal);
  UseSettings(kQuietSettings);
  return handles;
}

ReadResult PosixTerminal::Read(char* into, std::size_t most, int timeout_ms) {
  const Wait wait = WaitForInput(timeout_ms);
  if (wait != Wait::Ready) {
    return {wait == Wait::TimedOut ? ReadStatus::kTimedOut : ReadStatus::kInterrupted};
  }
  return ReadOutcome(::read(0, into, most));
}

ReadResult PosixTerminal::ReadIfReady(char* into, std::size_t most) {
  pollfd input{0, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0) return {ReadStatus::kTimedOut};
  std::optional<SignalsHeld> held; // a file's read does not wait
  if (gInputSeekable) held.emplace();
  const ReadResult got = ReadOutcome(::read(0, into, most));
  if (got.status == ReadStatus::kGot)
    gBytesReadAhead = gBytesReadAhead + static_cast<std::sig_atomic_t>(got.length);
  return got.status == ReadStatus::kInterrupted ? ReadResult{ReadStatus::kTimedOut} : got;
}

long PosixTerminal::Write(Stream stream, const char* data, std::size_t length) {
  const int fd = static_cast<int>(stream);
  const ssize_t n = ::write(fd, data, length);
  if (n < 0 && errno == EINTR) {
    return 0;
  }
  if (n < 0 && errno == EAGAIN) {
    pollfd output{fd, POLLOUT, 0}; // a non-blocking output given by the caller
    ::poll(&output, 1, -1);
    return 0;
  }
  return n <= 0 ? -1 : static_cast<long>(n);
}

// Pending keys discarded; SIGPIPE ignored from here on, so that the break's
// note may go to standard error when the pipe's reader has gone with the
// same Ctrl-C, and the end is the break's whatever the write does.
void PosixTerminal::BeginBreakEnd() {
  if (::isatty(0) == 1) {
    ::tcflush(0, TCIFLUSH);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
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

} // namespace

TerminalIo& StandardTerminal() {
  static PosixTerminal standard;
  return standard;
}

} // namespace platform
