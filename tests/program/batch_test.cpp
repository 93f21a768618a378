// The built program with output that is not a terminal: written in blocks,
// yet never holding back a prompt while it waits for its answer; and with
// standard input and output redirected to what cannot be read or written.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

const std::string kOneOne = kProblem + Area("      1.50"); // left 0, right 1, 1 section

// A driver that writes each answer only once it has read the prompt (an
// interactive script on pipes): every prompt must reach it while the
// program waits, whatever is collected for the next block.
TEST(PromptDriver, AnswersEachPromptAfterSeeingItWithoutStalling) {
  struct Exchange {
    std::string prompt;
    std::string answer;
  };
  const Exchange kSteps[] = {
      {kLeft, "0\n"},
      {kRight, "1\n"},
      {kCount, "2\n"},
      {Area("      1.38") + "\r\n" + kLeft, "5\n"},
      {kRight, "2\n"},
      {kCount, "3\n"},
      {Area("     42.50") + "\r\n" + kLeft, "3\n"},
      {kRight, "3\n"},
      {kLeft, "0\n"},
      {kRight, "1\n"},
      {kCount, "-1\n"},
      {kCount, "1\n"},
      {Area("      1.50") + "\r\n" + kLeft, ""},
  };
  Session s(Output::kPipe);
  for (const Exchange& step : kSteps) {
    ASSERT_TRUE(s.WaitFor(step.prompt)) << "stalled before \"" << step.prompt << "\"\n" << s.out();
    ASSERT_TRUE(s.Type(step.answer));
  }
  s.CloseInput();
  const Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  std::string answers;
  for (const Exchange& step : kSteps) answers += step.answer;
  EXPECT_EQ(o.out, RunProgram(answers).out);
}

// Several blocks of output, and the report behind all of them.
TEST(OutputBlocks, ManyBlocksNothingLostAndTheReportLast) {
  const Outcome ended = RunProgram(Repeat("0\n1\n1\n", 3000));
  EXPECT_EQ(ended.exit_code, 0) << Describe(ended);
  EXPECT_EQ(ended.out, Repeat(kOneOne, 3000) + kEndOfInput);
  const Outcome refused = RunProgram(Repeat("0\n1\n1\n", 3000) + "0\n1\nx\n");
  EXPECT_EQ(refused.exit_code, 106) << Describe(refused);
  EXPECT_EQ(refused.out, Repeat(kOneOne, 3000) + kProblem + Report("106 at 0001:0060"));
  const Outcome overflow = RunProgram(Repeat("0\n1\n1\n", 3000) + "0\n7e12\n1\n");
  EXPECT_EQ(overflow.exit_code, 205) << Describe(overflow);
  EXPECT_EQ(overflow.out, Repeat(kOneOne, 3000) + kProblem + kArea + Report("205 at 0002:0058"));
}

// The program run by hand with its standard descriptors set up here:
// standard input a file holding `input` unless `stdin_as` says otherwise,
// standard output a file, standard error a pipe. The files are the test
// process's own (ctest runs tests side by side).
enum class Stdin { kFile, kDirectory, kClosed, kWriteOnly };

struct Redirected {
  std::string out;
  std::string err;
  int exit_code = -1;
  int signal = 0;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `out_limit` bytes (RLIMIT_FSIZE, with SIGXFSZ ignored) is as far as
// standard output can be written; a write beyond it fails.
Redirected RunRedirected(Stdin stdin_as, const std::string& input, rlim_t out_limit) {
  const std::string base = testing::TempDir() + "batch_test_" + std::to_string(::getpid());
  const std::string in_path = base + "_in", out_path = base + "_out";
  std::ofstream(in_path, std::ios::binary) << input;
  std::vector<char*> argv = ProgramCommand();
  argv.push_back(nullptr);
  int err[2];
  if (::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    int in = -1;
    if (stdin_as == Stdin::kFile) in = ::open(in_path.c_str(), O_RDONLY);
    if (stdin_as == Stdin::kDirectory) in = ::open("/", O_RDONLY);
    if (stdin_as == Stdin::kWriteOnly) in = ::open(in_path.c_str(), O_WRONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 1) != 1 || ::dup2(err[1], 2) != 2) ::_exit(126);
    if (stdin_as == Stdin::kClosed) {
      ::close(0);
    } else if (in < 0 || ::dup2(in, 0) != 0) {
      ::_exit(126);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{out_limit, out_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::alarm(60); // a hang ends by SIGALRM instead of stalling the test
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  Redirected r;
  // The report is all it writes there: it fits the pipe, read at the end.
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = FileText(out_path);
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  return r;
}

void PrintTo(const Redirected& r, std::ostream* os) {
  *os << "exit " << r.exit_code << ", signal " << r.signal << ", " << r.out.size()
      << " bytes out, stderr: " << r.err;
}

// Standard input that cannot be read is no end of a file of problems: the
// first read fails with error 100, behind the prompt it was to answer.
TEST(UnreadableInput, IsError100AtTheFirstRead) {
  for (const Stdin stdin_as : {Stdin::kDirectory, Stdin::kClosed, Stdin::kWriteOnly}) {
    const Redirected r = RunRedirected(stdin_as, "0\n1\n1\n", RLIM_INFINITY);
    EXPECT_EQ(r.exit_code, 100) << testing::PrintToString(r);
    EXPECT_EQ(r.out, "\r\n" + kLeft + Report("100 at 0001:0028"));
    EXPECT_EQ(r.err, "");
  }
}

TEST(UnreadableInput, FileOfProblemsStillRunsToItsEnd) {
  const Redirected r = RunRedirected(Stdin::kFile, "0\n1\n1\n", RLIM_INFINITY);
  EXPECT_EQ(r.exit_code, 0) << testing::PrintToString(r);
  EXPECT_EQ(r.out, kOneOne + kEndOfInput);
}

// Output that fails partway is error 101, its report on standard error,
// naming the statement at which the failing block was written out: the read
// that waits for input, the statement that filled the block, or at the
// normal end the last statement. What was written is a prefix of the
// transcript.
struct FailingOutput {
  const char* name;
  std::string input;
  rlim_t limit;
  std::string transcript; // all the program would write
  const char* report;
};

void PrintTo(const FailingOutput& f, std::ostream* os) { *os << f.name; }

class FailingOutputs : public testing::TestWithParam<FailingOutput> {};

TEST_P(FailingOutputs, AreError101AtTheStatementThatWroteTheBlock) {
  const FailingOutput& f = GetParam();
  const Redirected r = RunRedirected(Stdin::kFile, f.input, f.limit);
  EXPECT_EQ(r.exit_code, 101) << testing::PrintToString(r);
  EXPECT_EQ(r.err, Report(f.report));
  EXPECT_EQ(r.out, f.transcript.substr(0, f.limit));
}

// The first block, the opening of the first problem, is 22 bytes. From a
// file, the input is read 4096 bytes at a time, so the second block of the
// fourth case fills up in the right prompt of its 586th problem (each
// problem after the first prompt is 112 bytes; 585 of them are 65520).
INSTANTIATE_TEST_SUITE_P(
    Redirected, FailingOutputs,
    testing::Values(FailingOutput{"BeforeAWaitForInput", "0\n1\n1\n", 22, kOneOne + kEndOfInput,
                                  "101 at 0001:0028"},
                    FailingOutput{"AtTheEndOfInput", "0\n1\n1\n", 134, kOneOne + kEndOfInput,
                                  "101 at 0001:0020"},
                    FailingOutput{"AtACountOfZero", "0\n1\n1\n0\n1\n0\n", 134, kOneOne + kProblem,
                                  "101 at 0001:0060"},
                    FailingOutput{"WhenTheBlockFills", Repeat("0\n1\n1\n", 600), 1000,
                                  Repeat(kOneOne, 600), "101 at 0001:0030"}),
    [](const testing::TestParamInfo<FailingOutput>& info) { return std::string(info.param.name); });

// A report other than 101 that standard output cannot take (it can take
// exactly what came before the report): the report goes to standard error,
// and the exit code stays the error's.
struct UntakenReport {
  const char* name;
  std::string input;
  std::string before; // all standard output takes
  const char* report;
  int exit_code;
};

void PrintTo(const UntakenReport& u, std::ostream* os) { *os << u.name; }

class UntakenReports : public testing::TestWithParam<UntakenReport> {};

TEST_P(UntakenReports, GoToStandardErrorWithTheErrorsExitCode) {
  const UntakenReport& u = GetParam();
  const Redirected r = RunRedirected(Stdin::kFile, u.input, u.before.size());
  EXPECT_EQ(r.exit_code, u.exit_code) << testing::PrintToString(r);
  EXPECT_EQ(r.out, u.before);
  EXPECT_EQ(r.err, Report(u.report));
}

INSTANTIATE_TEST_SUITE_P(
    Redirected, UntakenReports,
    testing::Values(
        UntakenReport{"BadNumber", "x\n", "\r\n" + kLeft, "106 at 0001:0028", 106},
        UntakenReport{"UnfinishedProblem", "0\n", "\r\n" + kLeft + kRight, "100 at 0001:0038", 100},
        UntakenReport{"AreaOverflow", "0\n7e12\n1\n", kProblem + kArea, "205 at 0002:0058", 205}),
    [](const testing::TestParamInfo<UntakenReport>& info) { return std::string(info.param.name); });

} // namespace
