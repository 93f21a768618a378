// The terminal beneath the console: file descriptors, terminal settings and
// signals. Lines from a pipe or a file are read as they come; on a terminal
// they come from the line editor in raw mode.

#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/console.h"

namespace console::terminal {
namespace {

// Set by the SIGINT handler; acted on by ReadLine and WriteAll.
volatile std::sig_atomic_t gBreakRequested = 0;

bool gInteractive = false;

// Input read from fd 0 but not yet delivered as lines.
char gPlainInput[4096];
std::size_t gPlainStart = 0;
std::size_t gPlainEnd = 0;
bool gPlainEnded = false;

void OnBreakSignal(int) { gBreakRequested = 1; }

// Writes every byte or fails; a break request noticed here is acted on.
bool WriteBytes(const char* data, std::size_t length);

// Pending keys discarded, "^C" CR LF written at the cursor, terminal
// restored, exit code 255 with no report.
[[noreturn]] void EndByBreak() {
  if (::isatty(0) == 1) {
    ::tcflush(0, TCIFLUSH);
  }
  static constexpr char kBreakEcho[] = {'^', 'C', '\r', '\n'};
  std::size_t done = 0;
  while (done < sizeof kBreakEcho) {
    ssize_t n = ::write(1, kBreakEcho + done, sizeof kBreakEcho - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  Restore();
  EndProgram(255);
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

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0; // no SA_RESTART: a blocked read or write returns EINTR
  ::sigaction(signal_number, &action, nullptr);
}

// Waits until fd 0 has something to read (or ended). SIGINT is kept blocked
// between looking at the flag and sleeping, so a break arriving in that gap
// still wakes the wait instead of being noticed only at the next key.
// timeout_ms < 0 waits without limit; false when the time ran out.
bool WaitForInput(int timeout_ms) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  for (;;) {
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &interrupt, &before);
    if (gBreakRequested != 0) {
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
      EndByBreak();
    }
    pollfd input{0, POLLIN, 0};
    timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    int ready = ::ppoll(&input, 1, timeout_ms < 0 ? nullptr : &limit, &before);
    int saved = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ready > 0) {
      return true;
    }
    if (ready == 0) {
      return false;
    }
    if (saved != EINTR) {
      return true; // let read() report what is wrong with fd 0
    }
  }
}

// Reads what fd 0 offers into buf; 0 when input ended (end of file, EIO, or
// any other failure, so that ended input can never loop).
std::size_t ReadSome(char* buf, std::size_t capacity) {
  for (;;) {
    WaitForInput(-1);
    ssize_t n = ::read(0, buf, capacity);
    if (n > 0) {
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    return 0;
  }
}

// A line from a pipe or a file: bytes up to LF, those beyond the cap
// dropped; a last line without LF still counts.
Line ReadPlainLine(char* buf, std::size_t capacity) {
  std::size_t limit = capacity < kLineLimit ? capacity : kLineLimit;
  std::size_t length = 0;
  bool any = false;
  for (;;) {
    if (gPlainStart == gPlainEnd) {
      if (!gPlainEnded) {
        std::size_t n = ReadSome(gPlainInput, sizeof gPlainInput);
        gPlainStart = 0;
        gPlainEnd = n;
        gPlainEnded = n == 0;
        continue;
      }
      return any ? Line{length, false} : Line{0, true};
    }
    char c = gPlainInput[gPlainStart++];
    any = true;
    if (c == '\n') {
      return Line{length, false};
    }
    if (length < limit) {
      buf[length++] = c;
    }
  }
}

bool WriteBytes(const char* data, std::size_t length) {
  while (length > 0) {
    ActOnBreak();
    ssize_t n = ::write(1, data, length);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

void Start() {
  gInteractive = false;
  if (!IgnoredAtStart(SIGINT)) {
    Install(SIGINT, OnBreakSignal);
  }
}

bool Interactive() { return gInteractive; }

Line ReadLine(char* buf, std::size_t capacity) {
  ActOnBreak();
  return ReadPlainLine(buf, capacity);
}

bool WriteAll(const char* data, std::size_t length) {
  ActOnBreak();
  return WriteBytes(data, length);
}

void Restore() {}

} // namespace console::terminal
