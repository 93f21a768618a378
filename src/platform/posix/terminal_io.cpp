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
//
// A terminal that cannot move its cursor (TERM=dumb: an editor's shell
// buffer, a serial console) edits a line itself and hands it over whole
// (the editor's buffer shows the typed line and echoes nothing, the
// system's line editing erases with BS, SP and BS): there the program reads
// a line at a time in the terminal's own settings, as from a terminal when
// only its input is one, and never draws the line.
//
// The signal handlers and the state they share with the terminal object
// here are in terminal_signals.cpp.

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
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>

#include "platform/posix/terminal_signals.h"
#include "platform/signals.h"

namespace platform {
namespace {

using namespace posix; // the state the signal handlers share

constexpr std::size_t kDefaultWidth = 80;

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

// The terminal the user's environment names cannot move its cursor.
bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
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

class PosixTerminal final : public TerminalIo,
                            public StandardStreams,
                            public TerminalModes,
                            public BreakAndStop {
 public:
  Handles Start(BreakWhileWaiting) override;
  StandardStreams& Streams() override { return *this; }
  TerminalModes& Modes() override { return *this; }
  BreakAndStop& Breaks() override { return *this; }

  // The standard streams: file descriptors 0, 1 and 2.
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

  // The terminal's settings and size.
  void EditingOn() override {
    gResumed = 0;
    gEditing = 1;
    UseSettings(kRawSettings);
  }
  void EditingOff() override {
    gEditing = 0;
    UseSettings(kQuietSettings);
  }
  std::size_t Width() override { return ScreenWidth(); }
  CharColumns Columns() override { return LocaleColumns; }
  void Restore() override { RestoreSettings(); }

  // The break and the stop, by signals.
  bool BreakRequested() override { return gBreakRequested != 0; }
  void BeginBreakEnd() override;
  bool EchoedBreak(Stream stream) override { return BreakEchoed(static_cast<int>(stream)); }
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
  handles.interactive = input_is_terminal && ::isatty(1) == 1 && !DumbTerminal();
  if (handles.interactive) {
    AwaitForeground();
    handles.interactive = ::tcgetattr(0, &gSaved) == 0;
  }
  handles.output_collected = ::isatty(1) != 1;
  TakeBreak();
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
  TakeStops(suspend_ignored_);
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

} // namespace

TerminalIo& StandardTerminal() {
  static PosixTerminal standard;
  return standard;
}

} // namespace platform
