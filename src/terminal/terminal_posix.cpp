// The terminal beneath the console on POSIX: file descriptors, terminal
// settings and signals. Lines from a pipe or a file are read as they come;
// on a terminal they come from the line editor in raw mode.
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
// Escape sequences the program sends, all of them from the line editor's
// screen operations (escape_echo.h), each key's echo or a redraw built in one
// buffer and written at once:
//   ESC [ n A   cursor up n rows      (erasing back across a row boundary)
//   ESC [ n C   cursor right n columns (to the column where erasing starts)
//   ESC [ J     erase to the end of the screen (what was erased back)
// Besides these it sends only text, CR, LF, BS (08) and the bell (07). It
// never asks the terminal anything (no cursor-position request), so nothing
// but the dialogue's own bytes reaches redirected output.

#include "terminal/terminal.h"

#include <poll.h>
#include <pthread.h>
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
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <optional>
#include <string_view>

#include "report/coverage.h"
#include "report/runtime_error.h"
#include "terminal/escape_echo.h"
#include "terminal/key_decoder.h"
#include "terminal/line_editor.h"
#include "terminal/plain_io.h"

namespace terminal {
namespace {

// How long a lone Esc is waited on before it counts as Esc and not as the
// start of the sequence of an arrow or function key.
constexpr int kEscapeWaitMs = 80;
constexpr std::size_t kDefaultWidth = 80;

// State the signal handlers share with the program, and only that: set or
// read inside a handler, so each is a volatile sig_atomic_t or is written
// only before the handlers are installed.
//
// gBreakRequested is set by the SIGINT handler and acted on by ReadLine and
// WriteAll; a break typed on the terminal (sent by the kernel) is told from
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
// to read): at most kAheadChunks - 1 reads, which fits.
volatile std::sig_atomic_t gBytesAhead = 0;
static_assert((kAheadChunks - 1) * kInputChunk <=
                  static_cast<std::size_t>(std::numeric_limits<std::sig_atomic_t>::max()),
              "the bytes ahead fit a sig_atomic_t");

// Everything else the terminal keeps from one call to the next; Start
// begins afresh with a new one.
struct TerminalState {
  bool interactive = false;
  bool quit_ignored = false;
  bool suspend_ignored = false;
  // Bytes read from fd 0: lines of a pipe, or keys.
  InputRing ring{};
  bool input_ended = false;
  // Standard input is a terminal: nothing is read ahead of the lines.
  bool input_is_terminal = false;
  // Standard input can be set back (a file): what is read ahead is counted
  // in gBytesAhead with every signal held, so that a handler never finds a
  // read done and not yet counted.
  bool input_seekable = false;
  // The key decoder lives across lines: keys typed ahead may end
  // mid-sequence.
  KeyDecoder decoder{};
  EditLine line{};
  Echo echo{};
  // The text written since the last line end (the prompt), kept so that the
  // line can be shown again; the columns it takes are counted in full even
  // if the copy is cut.
  char prompt[256];
  std::size_t prompt_length = 0;
  std::size_t prompt_columns = 0;
  // Why input ended, when it did not truly end.
  Fault fault = Fault::kNone;
  // Output that is not a terminal is collected in one block.
  bool collect_output = false;
  OutputBlock block{};
};
TerminalState gTerminal;

void ApplySettings(const termios& settings) {
  while (::tcsetattr(0, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// Puts the terminal in the quiet or the raw settings.
void UseSettings(std::sig_atomic_t settings) {
  gSettings = settings;
  ApplySettings(settings == kRawSettings ? gRaw : gQuiet);
}

// Writes every byte to fd (partial writes, EINTR retried); false when the
// output failed.
bool WriteOut(int fd, const char* data, std::size_t length, bool act_on_break);

bool WriteBytes(const char* data, std::size_t length) { return WriteOut(1, data, length, true); }

// Ends the program by the break, when one was requested.
void ActOnBreak();

// The block's writers. One writes all of it and then acts on a break that
// came meanwhile, so that every byte collected before the break goes out
// before the break's note; the other acts on none (while a break ends the
// program).
bool WriteQuietly(const char* data, std::size_t length) { return WriteOut(1, data, length, false); }

bool WriteThenActOnBreak(const char* data, std::size_t length) {
  const bool written = WriteQuietly(data, length);
  ActOnBreak(); // also when it came with the failure
  return written;
}

// Writes out the collected block, emptied first, so that a break acted on
// after it cannot write it again; false when the output failed.
bool WriteBlock(bool act_on_break) {
  if (gTerminal.block.failed) {
    return false;
  }
  const bool written = WriteBlock(gTerminal.block, WriteQuietly);
  if (act_on_break) {
    ActOnBreak(); // also when it came with the failure
  }
  return written;
}

// The terminal on fd has shown a typed Ctrl-C as "^C" itself: the break
// came from its keyboard (fd is the controlling terminal) while it echoed
// control keys.
bool EchoedBreak(int fd) {
#ifdef ECHOCTL
  constexpr tcflag_t kEchoControl = ECHO | ECHOCTL;
#else
  constexpr tcflag_t kEchoControl = ECHO; // terminals show control keys as ^C by default
#endif
  termios now{};
  return gBreakRequested == kBreakTyped && ::tcgetpgrp(fd) >= 0 && ::tcgetattr(fd, &now) == 0 &&
         (now.c_lflag & kEchoControl) == kEchoControl;
}

// The break's note, "^C" CR LF, at the cursor on fd, the "^C" left out
// where the terminal has shown it; false when fd failed.
bool WriteBreakNote(int fd) {
  const bool echoed = EchoedBreak(fd);
  return WriteOut(fd, echoed ? "\r\n" : "^C\r\n", echoed ? 2 : 4, false);
}

// Pending keys discarded, the break's note written, terminal restored, exit
// code 255 with no report. The note goes to standard output, or to standard
// error when that fails (the pipe's reader may have gone with the same
// Ctrl-C): SIGPIPE is ignored from here on, so the end is 255 whatever the
// write does.
[[noreturn]] void EndByBreak() {
  if (::isatty(0) == 1) {
    ::tcflush(0, TCIFLUSH);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  GiveBackReadAhead();
  WriteBlock(false); // what was written before the break comes first
  if (!WriteBreakNote(1)) {
    WriteBreakNote(2);
  }
  Restore();
  report::EndProgram(255);
}

void ActOnBreak() {
  if (gBreakRequested != 0) {
    EndByBreak();
  }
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
const struct sigaction* ActionAtStart(int signal_number) {
  for (std::size_t i = 0; i < gStartActionCount; ++i) {
    if (gStartActions[i].signal_number == signal_number) {
      return &gStartActions[i].action;
    }
  }
  return nullptr;
}

// Sets standard input back by `bytes` when it is a file (forward when
// negative); safe in a signal handler.
void SeekBack(std::sig_atomic_t bytes) {
  if (bytes != 0) ::lseek(0, -static_cast<off_t>(bytes), SEEK_CUR);
}

// A signal whose default action ends the process (SIGTERM, SIGHUP, SIGQUIT,
// a timer, a limit, a crash): the terminal restored and what was read ahead
// given back, then the action the signal had at Start acts: by default the
// process ends by the same signal, so that its parent sees what happened; a
// handler that was there before (a sanitizer's) is called as if it had been
// reached directly. Should the program go on after that, so do the
// terminal's settings and the reads ahead.
void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  if (signal_number == SIGPIPE && gBreakRequested != 0) {
    return; // the failed write goes on to end by the break
  }
  int saved = errno;
  const std::sig_atomic_t settings = gSettings;
  const std::sig_atomic_t ahead = gBytesAhead;
  SeekBack(ahead);
  Restore();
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
  // A later Start in the same process keeps the actions of the first.
  auto take_over = [](int signal_number) {
    if (ActionAtStart(signal_number) == nullptr) {
      if (gStartActionCount == kMostEndingSignals) {
        return;
      }
      StartAction& entry = gStartActions[gStartActionCount];
      if (::sigaction(signal_number, nullptr, &entry.action) != 0 ||
          entry.action.sa_handler == SIG_IGN) {
        return;
      }
      entry.signal_number = signal_number;
      ++gStartActionCount;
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
  Restore();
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

// Waits until fd 0 has something to read (or ended). SIGINT, SIGTSTP and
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
  if (gBreakRequested != 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    EndByBreak();
  }
  if (gResumed != 0) {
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

enum class Fill { Got, TimedOut, Interrupted, Ended };

// Refills the input bytes from fd 0, once the collected output is written
// (nothing waits unwritten while the program waits for input). End of file
// ends input; so does a failed read (anything but EINTR and EAGAIN) or a
// failed write of the output, kept as the fault, so that ended input can
// never loop.
Fill FillInput(int timeout_ms) {
  if (gTerminal.input_ended) {
    return Fill::Ended;
  }
  if (!WriteBlock(true)) {
    gTerminal.fault = Fault::kOutputFailed;
    gTerminal.input_ended = true;
    return Fill::Ended;
  }
  // What was read ahead is taken as the read would have given it, after the
  // same write of the block.
  if (gTerminal.ring.TakeReadAhead()) {
    gBytesAhead = gBytesAhead - static_cast<std::sig_atomic_t>(gTerminal.ring.end);
    return Fill::Got;
  }
  if (gTerminal.ring.ahead_ended) {
    gTerminal.fault = gTerminal.ring.ahead_fault;
    gTerminal.input_ended = true;
    return Fill::Ended;
  }
  Wait wait = WaitForInput(timeout_ms);
  if (wait != Wait::Ready) {
    return wait == Wait::TimedOut ? Fill::TimedOut : Fill::Interrupted;
  }
  ssize_t n = ::read(0, gTerminal.ring.ReadInto(), kInputChunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return Fill::Interrupted;
  }
  if (n < 0) {
    gTerminal.fault = Fault::kInputFailed;
  }
  if (n <= 0) {
    gTerminal.input_ended = true;
    return Fill::Ended;
  }
  gTerminal.ring.Read(static_cast<std::size_t>(n));
  return Fill::Got;
}

Line ReadPlainLine(char* buf, std::size_t capacity) {
  PlainLine line(buf, capacity);
  for (;;) {
    if (gTerminal.ring.start == gTerminal.ring.end) {
      if (FillInput(-1) == Fill::Ended) {
        return line.AtEnd();
      }
      continue;
    }
    InputRing& ring = gTerminal.ring;
    ring.start += line.Take(ring.Bytes() + ring.start, ring.Bytes() + ring.end);
    if (line.complete) {
      return Line{line.length, false};
    }
  }
}

std::size_t ScreenWidth() {
  winsize size{};
  if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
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

void LeaveRaw() {
  gEditing = 0;
  UseSettings(kQuietSettings);
}

// A typed line from the line editor, in raw mode for as long as it is typed.
Line ReadEditedLine(char* buf, std::size_t capacity) {
  EditLine& line = gTerminal.line;
  Echo& echo = gTerminal.echo;
  StartEdit(line, gTerminal.prompt_columns, LocaleColumns);
  gResumed = 0;
  gEditing = 1;
  UseSettings(kRawSettings);
  for (;;) {
    if (gResumed != 0) {
      gResumed = 0;
      echo.Clear();
      RedrawLine(line, gTerminal.prompt, gTerminal.prompt_length, ScreenWidth(), echo);
      WriteBytes(echo.bytes, echo.length);
    }
    Key key{KeyKind::None, 0, {}};
    InputRing& ring = gTerminal.ring;
    if (ring.start < ring.end) {
      key = FeedKey(gTerminal.decoder, static_cast<unsigned char>(ring.Bytes()[ring.start]));
      ring.start += key.again ? 0 : 1;
    } else {
      Fill fill = FillInput(KeyAwaitsMore(gTerminal.decoder) ? kEscapeWaitMs : -1);
      if (fill == Fill::Ended) {
        LeaveRaw();
        return Line{0, true};
      }
      if (fill != Fill::TimedOut) {
        continue;
      }
      key = KeyTimedOut(gTerminal.decoder);
    }
    echo.Clear();
    EditStep step = ApplyKey(line, key, ScreenWidth(), echo);
    // A failed echo is left to the console's next output, which fails too.
    WriteBytes(echo.bytes, echo.length);
    switch (step) {
    case EditStep::Editing:
      break;
    case EditStep::LineDone: {
      LeaveRaw();
      gTerminal.prompt_length = 0;
      gTerminal.prompt_columns = 0;
      std::size_t length = line.length < capacity ? line.length : capacity;
      for (std::size_t i = 0; i < length; ++i) {
        buf[i] = line.text[i];
      }
      return Line{length, false};
    }
    case EditStep::InputEnded:
      LeaveRaw();
      return Line{0, true};
    case EditStep::Break:
      EndByBreak();
    case EditStep::Suspend:
      if (!gTerminal.suspend_ignored) {
        ::raise(SIGTSTP);
      }
      break;
    case EditStep::Quit:
      if (!gTerminal.quit_ignored) {
        ::raise(SIGQUIT);
      }
      break;
    }
  }
}

bool WriteOut(int fd, const char* data, std::size_t length, bool act_on_break) {
  while (length > 0) {
    if (act_on_break) {
      ActOnBreak();
    }
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      pollfd output{fd, POLLOUT, 0}; // a non-blocking output given by the caller
      ::poll(&output, 1, -1);
      continue;
    }
    if (n <= 0) {
      if (act_on_break) {
        ActOnBreak(); // a break that came with the failure wins
      }
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void KeepPrompt(const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == '\n') {
      gTerminal.prompt_length = 0;
    } else if (gTerminal.prompt_length < sizeof gTerminal.prompt) {
      gTerminal.prompt[gTerminal.prompt_length++] = data[i];
    }
  }
  gTerminal.prompt_columns = AdvanceColumns(gTerminal.prompt_columns, data, length);
}

} // namespace

void Start() {
  // A fresh start forgets everything of an earlier run in the same process:
  // input read ahead, ended input, a half-decoded key, the line and prompt.
  gTerminal = TerminalState{};
  gBreakRequested = 0;
  gTerminal.input_is_terminal = ::isatty(0) == 1;
  gTerminal.input_seekable = !gTerminal.input_is_terminal && ::lseek(0, 0, SEEK_CUR) >= 0;
  gBytesAhead = 0;
  gTerminal.interactive = gTerminal.input_is_terminal && ::isatty(1) == 1;
  if (gTerminal.interactive) {
    AwaitForeground();
    gTerminal.interactive = ::tcgetattr(0, &gSaved) == 0;
  }
  gTerminal.collect_output = ::isatty(1) != 1;
  if (!IgnoredAtStart(SIGINT)) {
    Install(SIGINT, OnBreakSignal);
  }
  TakeOverEndingSignals();
  if (!gTerminal.interactive) {
    return;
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
  gTerminal.quit_ignored = IgnoredAtStart(SIGQUIT);
  gTerminal.suspend_ignored = IgnoredAtStart(SIGTSTP);
  if (!gTerminal.suspend_ignored) {
    Install(SIGTSTP, OnSuspendSignal);
  }
  Install(SIGCONT, OnContinueSignal);
  UseSettings(kQuietSettings);
}

Line ReadLine(char* buf, std::size_t capacity) {
  ActOnBreak();
  Line line = gTerminal.interactive ? ReadEditedLine(buf, capacity) : ReadPlainLine(buf, capacity);
  // A line cut short by a fault is not delivered: the fault is.
  if (gTerminal.fault != Fault::kNone) {
    return Line{0, true, gTerminal.fault};
  }
  return line;
}

bool WriteAll(const char* data, std::size_t length) {
  ActOnBreak();
  if (gTerminal.interactive) {
    KeepPrompt(data, length);
  }
  return gTerminal.collect_output
             ? CollectOutput(gTerminal.block, data, length, WriteThenActOnBreak)
             : WriteBytes(data, length);
}

bool WritePending() { return WriteBlock(true); }

bool ReadsAhead() { return !gTerminal.input_is_terminal; }

InputPosition Position() { return gTerminal.ring.Position(); }

bool Behind(InputPosition at) { return gTerminal.ring.Behind(at); }

Ahead ReadAhead() {
  InputRing& ring = gTerminal.ring;
  if (!ReadsAhead() || gTerminal.input_ended || ring.ahead_ended) return Ahead::kEnded;
  char* const into = ring.AheadInto();
  if (into == nullptr) return Ahead::kNotNow;
  pollfd input{0, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0) return Ahead::kNotNow;
  std::optional<SignalsHeld> held; // a file's read does not wait
  if (gTerminal.input_seekable) held.emplace();
  const ssize_t n = ::read(0, into, kInputChunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Ahead::kNotNow;
  if (n <= 0) {
    ring.AheadEnded(n < 0 ? Fault::kInputFailed : Fault::kNone);
    return Ahead::kEnded;
  }
  ring.ReadAhead(static_cast<std::size_t>(n));
  gBytesAhead = static_cast<std::sig_atomic_t>(gBytesAhead + n);
  return Ahead::kRead;
}

std::string_view BytesAhead(InputPosition& at) { return gTerminal.ring.BytesAhead(at); }

void GiveBackReadAhead() {
  const SignalsHeld held; // an ending signal must not give them back twice
  gBytesAhead = 0;
  const std::uint64_t ahead = gTerminal.ring.GiveBack();
  // Only a file can take it back (a pipe cannot seek: nothing is done).
  if (ahead > 0) ::lseek(0, -static_cast<off_t>(ahead), SEEK_CUR);
}

// The thread's mask is kept as bytes, so that the header needs no signal
// types of the platform.
static_assert(sizeof(sigset_t) <= sizeof(SignalsHeld), "the mask fits the room kept for it");

SignalsHeld::SignalsHeld() : before_{} {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  std::memcpy(before_, &before, sizeof before);
}

SignalsHeld::~SignalsHeld() {
  sigset_t before;
  std::memcpy(&before, before_, sizeof before);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool WriteDirect(int fd, const char* data, std::size_t length) {
  return WriteOut(fd, data, length, false);
}

void Restore() {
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

} // namespace terminal
