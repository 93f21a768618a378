// The built program on pipes under signals: a break while output is still
// collected, stops and continues in storms, and a standard input left in
// non-blocking mode.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

// A break's output: a part of `transcript` from its start, then "^C" CR LF.
// The length of that part, or npos (with a failure) when the output is not
// of that form.
std::size_t BrokenPrefix(const Outcome& o, const std::string& transcript) {
  EXPECT_EQ(o.signal, 0) << Describe(o);
  EXPECT_EQ(o.exit_code, 255) << Describe(o);
  EXPECT_EQ(o.err, "");
  const std::size_t n = PartBeforeBreak(o.out, transcript);
  if (n == std::string::npos)
    ADD_FAILURE() << "not a part of the transcript and the break's note\n" << Describe(o);
  return n;
}

// The reader has stalled, the program waits to write a block, and a break
// comes: the program ends at once, and what it collected before the break,
// all of the block it was writing, goes out first.
TEST(BreakWhileOutputIsCollected, StalledReaderStillGetsTheWholeBlock) {
  if (!HaveProcessTable()) GTEST_SKIP() << "no process table to tell that the program waits";
#if defined(TEST_WINDOWS_PROGRAM)
  GTEST_SKIP() << "under wine the main thread is not the dialogue's: the process table cannot "
                  "tell that it waits";
#endif
  // The input fits a pipe; the output, ten blocks, does not.
  constexpr std::size_t kProblems = 6000;
  Session s(Output::kPipe);
  ASSERT_TRUE(s.Type(Repeat("0\n1\n1\n", kProblems)));
  ASSERT_TRUE(s.WaitForRoom()) << "the program never waited for its reader";
  const std::size_t written = s.OutputWritten();
  s.Signal(SIGINT);
  // Woken by the break (the signal's sending wakes it), it ends by writing
  // to the stalled reader again; read only then, so that the wait for room
  // never ends before the break came.
  ASSERT_TRUE(s.WaitForRoom()) << "the program did not wait for its reader again";
  const Outcome o = s.End();
  const std::size_t shown = BrokenPrefix(o, Repeat(kOneOne, kProblems));
  ASSERT_NE(shown, std::string::npos);
  EXPECT_GT(shown, written) << "the rest of the block being written was lost";
}

// A break while the program is busy with long areas, the output of the
// problems before it collected: what was collected, up to the end of a
// statement, then the break's note. Sent at a few moments.
TEST(BreakWhileOutputIsCollected, BusyProgramWritesWhatItCollectedThenCaretC) {
  constexpr std::size_t kProblems = 3000;
  const std::string transcript = Repeat(kProblem + Area("      1.33"), kProblems);
  for (const std::size_t areas_seen : {1u, 20u, 150u}) {
    SCOPED_TRACE(std::to_string(areas_seen) + " areas seen before the break");
    Session s(Output::kPipe);
    ASSERT_TRUE(s.Type(Repeat("0\n1\n8192\n", kProblems)));
    for (std::size_t k = 0; k < areas_seen; ++k) ASSERT_TRUE(s.WaitFor(kArea));
    s.Signal(SIGINT);
    const Outcome o = s.End();
    const std::size_t shown = BrokenPrefix(o, transcript);
    ASSERT_NE(shown, std::string::npos);
    const std::string before = o.out.substr(0, shown);
    // Every statement of this dialogue ends in a line end or a prompt's ": ".
    EXPECT_TRUE(before.ends_with("\r\n") || before.ends_with(": ")) << Describe(o);
  }
}

// A break once the reader of the output has gone (in `trapezoid < file |
// head` the same Ctrl-C ends both): the note goes to standard error, and the
// break ends with 255, not by SIGPIPE.
TEST(BreakWhileOutputIsCollected, ReaderGoneEndsWith255AndTheNoteOnStandardError) {
  Session s(Output::kPipe);
  ASSERT_TRUE(s.Type("0\n1\n1\n") && s.WaitFor(kOneOne + "\r\n" + kLeft));
  s.CloseOutput();
  s.Signal(SIGINT);
  const Outcome o = s.End();
  EXPECT_EQ(o.signal, 0) << Describe(o);
  EXPECT_EQ(o.exit_code, 255) << Describe(o);
  EXPECT_EQ(o.err, kBreakNote);
}

// Stops and continues in a storm (SIGSTOP and SIGCONT every few
// microseconds) while the program writes a large batch's output to a reader
// that is slower than it: every write that waits for room is cut short by
// them, some after a part of their bytes, and every byte still comes out
// once and in order.
TEST(StopAndContinueStorm, ChangesNothingInALargeBatch) {
  constexpr std::size_t kProblems = 20000;
  Session s(Output::kPipe);
  ASSERT_GT(s.ProgramPid(), 0);
  std::atomic<bool> done{false};
  // At the program's own process, not its group: the helper above it goes
  // on. Each stop is followed by a continue, the last one too.
  std::thread storm([&] {
    while (!done) {
      s.SignalProgram(SIGSTOP);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      s.SignalProgram(SIGCONT);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  // The storm lasts until the prompt after the last area, which the program
  // writes before it waits for more input: it ends there, before the end
  // of input lets the program end (whose exit, a sanitizer's checks at its
  // end among it, it would otherwise reach too).
  const bool typed = s.Type(Repeat("0\n1\n1\n", kProblems));
  const bool shown = typed && s.WaitFor(Repeat(kOneOne, kProblems) + "\r\n" + kLeft);
  done = true;
  storm.join();
  s.CloseInput();
  const Outcome o = s.End();
  ASSERT_TRUE(shown) << Describe(o);
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.out, Repeat(kOneOne, kProblems) + kEndOfInput);
  EXPECT_EQ(o.err, "");
}

// Standard input in non-blocking mode (another program that shares the pipe
// may leave it so), fed one answer at a time once its prompt is shown: a read
// that finds nothing yet waits again instead of taking it as the end.
TEST(NonBlockingInput, WaitsForEachAnswer) {
  Session s(Output::kPipe, {}, Input::kNonBlocking);
  const std::string answers[] = {"0\n", "1\n", "2\n", "5\n", "2\n", "0\n"};
  const std::string prompts[] = {kLeft, kRight, kCount, kLeft, kRight, kCount};
  for (std::size_t k = 0; k < std::size(answers); ++k) {
    ASSERT_TRUE(s.WaitFor(prompts[k])) << s.out();
    ASSERT_TRUE(s.Type(answers[k]));
  }
  const Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  EXPECT_EQ(o.out, RunProgram("0\n1\n2\n5\n2\n0\n").out);
}

// Standard output in non-blocking mode, the reader slower than the program
// writes its blocks: a write that finds the pipe full waits for room, and
// every byte comes out once and in order.
TEST(NonBlockingOutput, LargeBatchComesOutWhole) {
  constexpr std::size_t kProblems = 20000;
  Session s(Output::kNonBlockingPipe);
  ASSERT_TRUE(s.Type(Repeat("0\n1\n1\n", kProblems)));
  s.CloseInput();
  const Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  EXPECT_EQ(o.out, Repeat(kOneOne, kProblems) + kEndOfInput);
  EXPECT_EQ(o.err, "");
}

// Standard input in non-blocking mode, read by another program too, which
// takes what it can as soon as it can: a read ahead that finds the bytes
// gone, as the dialogue's own read that does, waits again. The pipe never
// holds a read's worth, so that each read takes whole problems: the program
// sees some of the problems, never a part of one, and runs to the end of its
// input. Its first problem is its own (the other program starts after it),
// so that it sees at least that one however the two are scheduled.
TEST(NonBlockingInput, SharedWithAnotherReaderRunsToItsEnd) {
  const std::string problem = "0\n1\n2000\n";
  const std::string one = RunProgram(problem).out;
  ASSERT_TRUE(one.ends_with(kEndOfInput));
  const std::string piece = one.substr(0, one.size() - kEndOfInput.size());
  Session s(Output::kPipe, {"--jobs", "4"}, Input::kNonBlockingShared);
  ASSERT_TRUE(s.WaitFor(kLeft)); // the program waits for its first line
  ASSERT_TRUE(s.Type(problem) && s.WaitFor(kArea) && s.WaitFor(kLeft)) << s.out();
  std::atomic<bool> done{false};
  std::thread other([&] {
    char bytes[4096];
    while (!done) {
      pollfd input{s.SharedInput(), POLLIN, 0};
      if (::poll(&input, 1, 10) > 0 && ::read(s.SharedInput(), bytes, sizeof bytes) > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(50)); // leaves the program some
      }
    }
  });
  bool taken = true;
  for (int k = 0; k < 3000 && taken; ++k) taken = s.WaitInputBelow(4096 - 10) && s.Type(problem);
  done = true;
  other.join();
  ASSERT_TRUE(taken) << s.out();
  s.CloseInput();
  const Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  ASSERT_TRUE(o.out.ends_with(kEndOfInput)) << Describe(o);
  const std::size_t problems = (o.out.size() - kEndOfInput.size()) / piece.size();
  EXPECT_GT(problems, 0u);
  EXPECT_EQ(o.out, Repeat(piece, problems) + kEndOfInput);
}

} // namespace
