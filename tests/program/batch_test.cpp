// The built program with output that is not a terminal: written in blocks,
// yet never holding back a prompt while it waits for its answer; and with
// standard input and output redirected to what cannot be read or written.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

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
      // Counts worth computing ahead, while the next answers are not there
      // yet.
      {Area("      1.50") + "\r\n" + kLeft, "0\n"},
      {kRight, "1\n"},
      {kCount, "4096\n"},
      {Area("      1.33") + "\r\n" + kLeft, "0\n"},
      {kRight, "1\n"},
      {kCount, "5000\n"},
      {Area("      1.33") + "\r\n" + kLeft, ""},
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

// `out_limit` bytes (RLIMIT_FSIZE, with SIGXFSZ ignored) is as far as
// standard output can be written; a write beyond it fails.
Redirected RunRedirected(Stdin stdin_as, const std::string& input, rlim_t out_limit) {
  const std::string base = testing::TempDir() + "batch_test_" + std::to_string(::getpid());
  const std::string in_path = base + "_in", out_path = base + "_out";
  std::ofstream(in_path, std::ios::binary) << input;
  int err[2];
  if (::pipe(err) != 0) return {};
  int in = -1;
  if (stdin_as == Stdin::kFile) in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (stdin_as == Stdin::kDirectory) in = ::open("/", O_RDONLY | O_CLOEXEC);
  if (stdin_as == Stdin::kWriteOnly) in = ::open(in_path.c_str(), O_WRONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = (out < 0 || (in < 0 && stdin_as != Stdin::kClosed))
                        ? -1
                        : SpawnWithFileLimit(JobsArguments(), in, out, err[1], out_limit);
  for (const int fd : {in, out}) {
    if (fd >= 0) ::close(fd);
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
// file, the input is read kProgramRead bytes at a time, so the second block
// of the case where it fills up does so in the right prompt of its 586th
// problem (each problem after the first prompt is 112 bytes; 585 of them
// are 65520). Blanks fill the first read up to the end of the left point's
// line, or of the right point's: then the right point's read, or the
// count's, needs more input and writes out the block behind the first one.
INSTANTIATE_TEST_SUITE_P(
    Redirected, FailingOutputs,
    testing::Values(FailingOutput{"BeforeAWaitForInput", "0\n1\n1\n", 22, kOneOne + kEndOfInput,
                                  "101 at 0001:0028"},
                    FailingOutput{"AtTheEndOfInput", "0\n1\n1\n", 134, kOneOne + kEndOfInput,
                                  "101 at 0001:0020"},
                    FailingOutput{"AtACountOfZero", "0\n1\n1\n0\n1\n0\n", 134, kOneOne + kProblem,
                                  "101 at 0001:0060"},
                    FailingOutput{"BeforeTheRightPointWaits",
                                  "0" + std::string(kProgramRead - 2, ' ') + "\n1\n1\n", 22,
                                  kOneOne + kEndOfInput, "101 at 0001:0038"},
                    FailingOutput{"BeforeTheCountWaits",
                                  "0\n1" + std::string(kProgramRead - 4, ' ') + "\n1\n", 22,
                                  kOneOne + kEndOfInput, "101 at 0001:0060"},
                    FailingOutput{"WhenTheBlockFills", Repeat("0\n1\n1\n", 600), 1000,
                                  Repeat(kOneOne, 600), "101 at 0001:0030"},
                    // Areas computed ahead: the reads ahead are taken as
                    // the program reads, the second block written at the
                    // same read. Each problem's input (119 bytes, blanks
                    // behind the left point) is longer than its output
                    // (113), so the first read is used up before the block
                    // fills: the 551st left point's line straddles it.
                    FailingOutput{"AtAReadWithAreasAhead",
                                  Repeat("0" + std::string(110, ' ') + "\n1\n2000\n", 600), 1000,
                                  Repeat(kProblem + Area("      1.33"), 600), "101 at 0001:0028"}),
    [](const testing::TestParamInfo<FailingOutput>& info) { return std::string(info.param.name); });

// Problems of every kind the dialogue meets, most with counts worth a
// worker, and one way to stop planted at a random problem: the same bytes and
// exit code with any number of jobs, from a pipe and from a file.
class RandomBatch {
 public:
  explicit RandomBatch(unsigned seed) : random_(seed) {}

  std::string Input(std::size_t problems) {
    std::string input;
    const auto planted = static_cast<std::size_t>(Below(problems));
    const unsigned stop = static_cast<unsigned>(Below(5));
    for (std::size_t k = 0; k < problems; ++k) {
      if (k == planted && stop == 0) return input + "0\n1\n1.5\n";     // 106 at the count
      if (k == planted && stop == 1) return input + "1\n1e30\n3000\n"; // 205 at x * x
      if (k == planted && stop == 2) return input + "0\n2\n";          // 100: input ends
      if (k == planted && stop == 3) return input + "0\n1\n0\n";       // a count of 0
      if (Below(10) == 0) input += "3\n3\n";                           // equal: asked again
      if (Below(10) == 0) input += "\n  \n";                           // blank lines
      const int left = static_cast<int>(Below(200)) - 100;
      const int right = left + 1 + static_cast<int>(Below(100));
      // Swapped now and then, some with the rest of the line to pass over.
      const bool swap = Below(4) == 0;
      input += std::to_string(swap ? right : left) + (Below(8) == 0 ? " 7 x\n" : "\n");
      // Now and then a point or a count in a text longer than is read of it
      // (64 and 32 characters), cut to the same value.
      input +=
          std::to_string(swap ? left : right) + ".5" +
          (Below(10) == 0 ? std::string(static_cast<std::size_t>(100 + Below(100)), '0') : "") +
          "\n";
      if (Below(10) == 0) input += Below(2) == 0 ? "-1\n" : "70000\n"; // asked again
      const std::uint64_t count = Below(6) == 0 ? 1 + Below(100) : 1024 + Below(8192);
      const std::string digits = std::to_string(count);
      input +=
          (Below(10) == 0 ? std::string(32 - digits.size(), '0') + digits + "0000000" : digits) +
          "\n";
    }
    return input; // ends between problems
  }

 private:
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  std::mt19937_64 random_;
};

// The tests below set the jobs themselves: once is enough, in the suite run
// side by side.
bool SetsItsOwnJobs() {
  const std::vector<std::string> jobs = JobsArguments();
  return !jobs.empty() && jobs.back() == "1";
}

TEST(Jobs, RandomBatchesWithPlantedStopsAreTheSameWithAnyJobs) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const std::string input = RandomBatch(seed).Input(40 + seed * 20);
    Outcome piped[2];
    Redirected filed[2];
    const char* jobs[2] = {"1", "8"};
    for (int k = 0; k < 2; ++k) {
      const ScopedVariable set("TRAPEZOID_TEST_JOBS", jobs[k]);
      piped[k] = RunProgram(input);
      filed[k] = RunRedirected(Stdin::kFile, input, RLIM_INFINITY);
    }
    EXPECT_EQ(piped[1].exit_code, piped[0].exit_code) << "seed " << seed;
    EXPECT_EQ(piped[1].out, piped[0].out) << "seed " << seed;
    EXPECT_EQ(filed[1].exit_code, filed[0].exit_code) << "seed " << seed;
    EXPECT_EQ(filed[1].out, filed[0].out) << "seed " << seed;
    EXPECT_EQ(filed[0].out, piped[0].out) << "seed " << seed;
  }
}

// A break while the workers compute: 255, and what was written is what the
// program with one job writes up to there.
TEST(Jobs, BreakWhileAreasAreComputedEndsWith255AndAPrefix) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  const std::string problem = "0\n1000\n16384\n";
  const ScopedVariable set("TRAPEZOID_TEST_JOBS", "8");
  // Every problem is the same: so is its part of the transcript.
  const std::string one = RunProgram(problem).out;
  ASSERT_GT(one.size(), kEndOfInput.size());
  const std::string whole = Repeat(one.substr(0, one.size() - kEndOfInput.size()), 10000);
  const std::string input = Repeat(problem, 10000);
  const Outcome o = RunProgram(input, Output::kPipe, kArea);
  EXPECT_EQ(o.exit_code, 255) << Describe(o);
  const std::size_t before = PartBeforeBreak(o.out, whole);
  ASSERT_NE(before, std::string::npos) << Describe(o);
  // Sent at the first area once the input is all typed, the break comes
  // well before the last (how far before depends on the pipes' sizes, and
  // under wine on how soon it delivers the break).
  EXPECT_LT(before, whole.size() * 9 / 10);
}

// A file of problems read by the program and then by what comes after it
// (`{ trapezoid; cat; } < problems.txt`): whatever stops the program, it
// leaves the file where it does with one job, its reads ahead given back.
// With `signal_number`, its output goes into a pipe that nothing reads and
// the signal comes once the program is stuck writing there (at the same
// statement with any jobs); what it writes after that is read to its end.
off_t OffsetAfterTheProgram(const std::string& input, const char* jobs, int signal_number = 0) {
  const std::string path = testing::TempDir() + "batch_test_shared_" + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary) << input;
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::unlink(path.c_str());
  if (fd < 0) return -1;
  int out[2] = {-1, -1};
  if (signal_number != 0 ? ::pipe(out) != 0
                         : (out[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0) {
    ::close(fd);
    return -1;
  }
  if (out[0] >= 0) ::fcntl(out[0], F_SETFD, FD_CLOEXEC);
  const pid_t pid = SpawnWithFileLimit({"--jobs", jobs}, fd, out[1], 2, RLIM_INFINITY);
  ::close(out[1]);
  bool stuck = true;
  if (pid > 0 && signal_number != 0) {
    stuck = WaitForRoom(pid, out[0]);
    ::kill(pid, signal_number);
    char buf[65536];
    while (::read(out[0], buf, sizeof buf) > 0) {
    }
  }
  if (out[0] >= 0) ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !stuck) return -1;
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  ::close(fd);
  return offset;
}

TEST(Jobs, LeaveASharedFileWhereOneJobLeavesIt) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  const std::string ahead = Repeat("0\n1\n2000\n", 500);
  const std::string after = Repeat("5\n", 30000);
  for (const char* stop : {"0\n1\n0\n", "0\n1\nx\n", "1\n1e30\n3000\n", ""}) {
    const std::string input = ahead + stop + (*stop != '\0' ? after : "");
    const off_t one = OffsetAfterTheProgram(input, "1");
    EXPECT_GT(one, 0) << stop;
    EXPECT_EQ(OffsetAfterTheProgram(input, "8"), one) << stop;
  }
}

// More distinct problems worth a worker than there are slots in flight
// (64 for each job), so that every slot is used again many times: the areas
// of eight jobs are those of one.
TEST(Jobs, ManyMoreDistinctProblemsThanSlotsGiveTheAreasOfOneJob) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  std::string input;
  for (int k = 0; k < 64 * 8 * 5; ++k) {
    input += std::to_string(k % 97 - 40) + "." + std::to_string(k % 10) + "\n";
    input += std::to_string(k % 89 + 60) + "\n";
    input += std::to_string(1024 + (k * 37) % 3000) + "\n";
  }
  Redirected runs[2];
  const char* jobs[2] = {"1", "8"};
  for (int k = 0; k < 2; ++k) {
    const ScopedVariable set("TRAPEZOID_TEST_JOBS", jobs[k]);
    runs[k] = RunRedirected(Stdin::kFile, input, RLIM_INFINITY);
  }
  EXPECT_EQ(runs[0].exit_code, 0) << testing::PrintToString(runs[0]);
  EXPECT_EQ(runs[1].exit_code, 0) << testing::PrintToString(runs[1]);
  EXPECT_TRUE(runs[1].out == runs[0].out) << "the areas of eight jobs differ from those of one";
}

// A thread of the running program, from the process table: its id and the
// signals it blocks (bit n - 1 for signal n).
struct ProgramThread {
  long id;
  std::uint64_t blocked;
};

// Whether the program's threads can be read from the process table: Linux,
// the program run natively (an emulator has threads of its own).
bool CanReadThreads() {
  return ::access("/proc/self/task", R_OK) == 0 && ProgramCommand().size() == 1;
}

// Threads of the runtime beside the program's own, once it starts a thread:
// ThreadSanitizer's runtime starts one of its own then.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kRuntimeThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr std::size_t kRuntimeThreads = 1;
#else
constexpr std::size_t kRuntimeThreads = 0;
#endif
#else
constexpr std::size_t kRuntimeThreads = 0;
#endif

std::vector<ProgramThread> ThreadsOf(pid_t pid) {
  std::vector<ProgramThread> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return threads;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::istringstream status(FileText(tasks + "/" + entry->d_name + "/status"));
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0) {
        threads.push_back({std::atol(entry->d_name), std::strtoull(line.c_str() + 7, nullptr, 16)});
      }
    }
  }
  ::closedir(dir);
  // The dialogue's thread, the process's first, first.
  for (ProgramThread& t : threads) {
    if (t.id == pid) std::swap(t, threads.front());
  }
  return threads;
}

// The program given `arguments`, with `processors` > 0 on that many of the
// processors this test may use (its affinity), fed `problems` problems
// worth a worker on a pipe kept open: its threads once it has written all
// their areas and waits for more input. Empty when it could not be run so.
std::vector<ProgramThread> ThreadsWhileItWaits(const std::vector<std::string>& arguments,
                                               int processors, int problems) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return {};
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  cpu_set_t before;
  CPU_ZERO(&before);
  if (::sched_getaffinity(0, sizeof before, &before) != 0) return {};
  if (processors > 0) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
      if (CPU_ISSET(cpu, &before)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    // This thread's affinity, which the program inherits, for the spawn.
    if (::sched_setaffinity(0, sizeof some, &some) != 0) return {};
  }
  const pid_t pid = SpawnWithFileLimit(arguments, in[0], out[1], 2, RLIM_INFINITY);
  ::sched_setaffinity(0, sizeof before, &before);
  ::close(in[0]);
  ::close(out[1]);
  std::vector<ProgramThread> threads;
  if (pid > 0) {
    const std::string input = Repeat("0\n1000\n16384\n", static_cast<std::size_t>(problems));
    const bool fed =
        ::write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    // The areas all written and the next prompt shown: the program waits.
    const std::string waiting =
        Repeat(kProblem + Area("333334333.95"), static_cast<std::size_t>(problems)) + "\r\n" +
        kLeft;
    std::string got;
    // A deadline counted from the last output read: a slow program moves on.
    const auto patience = std::chrono::seconds(60);
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (fed && got.size() < waiting.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      deadline = std::chrono::steady_clock::now() + patience;
    }
    if (got == waiting) threads = ThreadsOf(pid);
    EXPECT_EQ(got, waiting) << "the program did not come to wait for more input";
  }
  ::close(in[1]);
  char buf[4096];
  while (::read(out[0], buf, sizeof buf) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return threads;
}

// The threads that compute: the dialogue's own and a worker for each job
// beyond it; without --jobs, one for each processor of the affinity (under
// one processor, no worker).
TEST(Jobs, ThreadsThatComputeAreTheJobs) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  if (!CanReadThreads()) GTEST_SKIP() << "no process table of the program's threads";
  struct Case {
    std::vector<std::string> arguments;
    int processors;
    std::size_t threads;
  };
  const Case cases[] = {
      {{"--jobs", "3"}, 0, 3},
      {{"--jobs", "1"}, 0, 1},
      {{"--jobs", "3"}, 1, 3},
      {{}, 2, 2},
      {{}, 1, 1},
  };
  for (const Case& c : cases) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0 || CPU_COUNT(&mine) < c.processors) {
      continue;
    }
    const std::vector<ProgramThread> threads = ThreadsWhileItWaits(c.arguments, c.processors, 200);
    EXPECT_EQ(threads.size(), c.threads + (c.threads > 1 ? kRuntimeThreads : 0))
        << testing::PrintToString(c.arguments) << ", " << c.processors << " processors";
  }
}

// Every worker blocks every signal that a thread can block: only the
// dialogue's thread takes them, as with one job.
TEST(Jobs, WorkersBlockEverySignal) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  if (!CanReadThreads()) GTEST_SKIP() << "no process table of the program's threads";
  const std::vector<ProgramThread> threads = ThreadsWhileItWaits({"--jobs", "4"}, 0, 200);
  ASSERT_EQ(threads.size(), 4 + kRuntimeThreads);
  std::size_t workers = 0;
  for (const ProgramThread& t : threads) {
    if (t.id == threads.front().id) continue;
    ++workers;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      // Not blockable, or kept by the C library for its own threads.
      if (signal == SIGKILL || signal == SIGSTOP || (signal >= 32 && signal < SIGRTMIN)) continue;
      EXPECT_TRUE((t.blocked >> (signal - 1) & 1) != 0)
          << "thread " << t.id << " takes signal " << signal;
    }
  }
  EXPECT_EQ(workers, 3 + kRuntimeThreads);
}

// Every signal that ends the program, the break among them, sent while it
// waits to write its output with problems read ahead: the file is left where
// the program with one job leaves it, well before its end.
TEST(Jobs, EndingSignalsLeaveASharedFileWhereOneJobLeavesIt) {
  if (SetsItsOwnJobs()) GTEST_SKIP() << "sets its own jobs; run with the other jobs";
  if (!HaveProcessTable()) GTEST_SKIP() << "no process table to tell that the program waits";
#if defined(TEST_WINDOWS_PROGRAM)
  GTEST_SKIP() << "under wine the main thread is not the dialogue's: the process table cannot "
                  "tell that it waits";
#endif
  const CrashHandlersOff crash_handlers_off;
  // A hundred blocks of output, in a file of eight reads.
  const std::string input = Repeat("0\n1\n2000\n", 8 * kProgramRead / 9);
  // SIGXFSZ is ignored where the program is started here.
  std::vector<int> signals = EndingSignals();
  std::erase(signals, SIGXFSZ);
  signals.push_back(SIGINT);
  for (const int signal_number : signals) {
    const off_t one = OffsetAfterTheProgram(input, "1", signal_number);
    EXPECT_GT(one, 0) << strsignal(signal_number);
    EXPECT_LT(one, static_cast<off_t>(input.size() - 2 * kProgramRead)) << strsignal(signal_number);
    EXPECT_EQ(OffsetAfterTheProgram(input, "8", signal_number), one) << strsignal(signal_number);
  }
}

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
