// A break request while output is collected (standard output a pipe), acted
// on at each place that acts on it: the terminal driven step by step in a
// child process of its own, the break's end made as the program's top makes
// it. Whatever was collected
// before the break goes out first, then "^C" CR LF, exit code 255.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal_io.h"
#include "report/end.h"
#include "terminal/terminal.h"

namespace terminal {
namespace {

enum class ActedOn { kOutput, kRead, kWritingPending };

struct Case {
  const char* what;
  ActedOn at;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

struct Ended {
  std::string out;
  int exit_code = -1;
};

// In a child: standard input a pipe holding a line, standard output a pipe;
// "collected" written, then a break, then the step that acts on it. Returns
// what reached standard output and the exit code.
Ended RunBreak(ActedOn at) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  if (::write(in[1], "5\n", 2) != 2) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(in[0], 0) != 0 || ::dup2(out[1], 1) != 1) ::_exit(126);
    ::close(out[0]);
    ::close(out[1]);
    Terminal terminal(platform::StandardTerminal());
    terminal.Start();
    terminal.WriteAll("collected", 9);
    ::raise(SIGINT);
    char line[8];
    try {
      if (at == ActedOn::kOutput) terminal.WriteAll("more", 4);
      if (at == ActedOn::kRead) terminal.ReadLine(line, sizeof line);
      if (at == ActedOn::kWritingPending) terminal.WritePending();
    } catch (const report::End& end) {
      // The end the program's top makes of it.
      if (end.kind == report::End::Kind::kBreak) terminal.FinishBreak();
      ::_exit(end.ExitCode());
    }
    ::_exit(0); // not reached when the break is acted on
  }
  ::close(in[0]);
  ::close(in[1]);
  ::close(out[1]);
  Ended ended;
  char buf[256];
  ssize_t n = 0;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0)
    ended.out.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    ended.exit_code = WEXITSTATUS(status);
  }
  return ended;
}

class BreakWhileCollected : public testing::TestWithParam<Case> {};

TEST_P(BreakWhileCollected, WritesTheCollectedOutputThenCaretC) {
  const Ended ended = RunBreak(GetParam().at);
  EXPECT_EQ(ended.out, "collected^C\r\n");
  EXPECT_EQ(ended.exit_code, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BreakWhileCollected,
    testing::Values(Case{"AtTheNextOutput", ActedOn::kOutput},
                    Case{"AtTheNextRead", ActedOn::kRead},
                    Case{"WhenThePendingOutputIsWritten", ActedOn::kWritingPending}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

} // namespace
} // namespace terminal
