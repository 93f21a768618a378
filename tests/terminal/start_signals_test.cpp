// The signals the terminal takes at its start (POSIX), each with one call
// that also learns the action it replaces: in a child process of its own,
// with actions set before the start as a shell or a host would, the
// terminal started on pipes, then a signal raised. A signal ignored at the
// start stays ignored; a handler that was there is what the program's own
// calls once the terminal is restored, after a second start too; a signal
// left to its default still ends the process by it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal_io.h"
#include "terminal/terminal.h"

namespace terminal {
namespace {

constexpr int kHandlerExit = 42;

void ExitFromHandler(int) { ::_exit(kHandlerExit); }
void ExitFromInfoHandler(int, siginfo_t*, void*) { ::_exit(kHandlerExit + 1); }

enum class Before { kDefault, kIgnored, kHandler, kInfoHandler };

struct Case {
  const char* what;
  int signal_number;
  Before before;
  int starts;
  // The child's exit code, or 100 + the signal that ended it; a child that
  // goes on after the signal exits with 1 where a break was requested,
  // else 0.
  int expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

int RunStarted(const Case& c) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(in[0], 0) != 0 || ::dup2(out[1], 1) != 1) ::_exit(126);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (c.before == Before::kIgnored) action.sa_handler = SIG_IGN;
    if (c.before == Before::kHandler) action.sa_handler = ExitFromHandler;
    if (c.before == Before::kInfoHandler) {
      action.sa_sigaction = ExitFromInfoHandler;
      action.sa_flags = SA_SIGINFO;
    }
    if (c.before != Before::kDefault) ::sigaction(c.signal_number, &action, nullptr);
    platform::TerminalIo& io = platform::StandardTerminal();
    Terminal terminal(io);
    for (int k = 0; k < c.starts; ++k) terminal.Start();
    ::raise(c.signal_number);
    ::_exit(io.Breaks().BreakRequested() ? 1 : 0);
  }
  ::close(in[0]);
  ::close(in[1]);
  ::close(out[0]);
  ::close(out[1]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StartSignals : public testing::TestWithParam<Case> {};

TEST_P(StartSignals, KeepWhatTheyHadAtTheStart) {
  const Case& c = GetParam();
  EXPECT_EQ(RunStarted(c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Taken, StartSignals,
    testing::Values(Case{"BreakRequested", SIGINT, Before::kDefault, 1, 1},
                    Case{"BreakIgnored", SIGINT, Before::kIgnored, 1, 0},
                    Case{"EndingSignalByDefault", SIGTERM, Before::kDefault, 1, 100 + SIGTERM},
                    Case{"EndingSignalIgnored", SIGTERM, Before::kIgnored, 1, 0},
                    Case{"EndingSignalIgnoredStartedTwice", SIGUSR2, Before::kIgnored, 2, 0},
                    Case{"HandlerKept", SIGUSR1, Before::kHandler, 1, kHandlerExit},
                    Case{"HandlerKeptStartedTwice", SIGUSR1, Before::kHandler, 2, kHandlerExit},
                    Case{"InfoHandlerKept", SIGHUP, Before::kInfoHandler, 1, kHandlerExit + 1},
                    Case{"InfoHandlerKeptStartedTwice", SIGHUP, Before::kInfoHandler, 2,
                         kHandlerExit + 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

} // namespace
} // namespace terminal
