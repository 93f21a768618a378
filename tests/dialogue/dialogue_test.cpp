// The whole dialogue in this process, on the in-memory standard handles:
// the transcripts the built program is held to, with one job and with
// several, and the ends that the program's top makes (a break, output that
// fails, input read ahead given back, the terminal put back).

#include <cstddef>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "memory_terminal.h"
#include "program/program.h"
#include "transcripts.h"

namespace {

using namespace program; // the dialogue's texts
using fakes::MemoryTerminal;

struct Run {
  Transcript transcript;
  unsigned jobs;
};

void PrintTo(const Run& r, std::ostream* os) { *os << r.transcript.name << " jobs " << r.jobs; }

class InProcess : public testing::TestWithParam<Run> {};

TEST_P(InProcess, ShowsTheTranscriptsBytesAndEndsWithItsCode) {
  const Transcript& t = GetParam().transcript;
  // Small pieces, so that lines and numbers straddle the reads.
  MemoryTerminal io(t.input, 5);
  const int code = program::Run(dialogue::Settings{GetParam().jobs, nullptr}, io);
  EXPECT_EQ(io.out, t.output);
  EXPECT_EQ(io.err, "");
  EXPECT_EQ(code, t.code);
}

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (const unsigned jobs : {1u, 8u})
    for (const Transcript& t : DialogueTranscripts()) runs.push_back({t, jobs});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Dialogue, InProcess, testing::ValuesIn(Runs()),
                         [](const testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.transcript.name) + "Jobs" +
                                  std::to_string(info.param.jobs);
                         });

// A break while the dialogue waits for the next line: what was collected
// goes out, then the break's note, exit code 255.
TEST(InProcessEnd, BreakWhileWaitingWritesTheCollectedOutputThenCaretC) {
  MemoryTerminal io("0\n");
  io.break_at_end = true;
  EXPECT_EQ(program::Run(dialogue::Settings{}, io), 255);
  EXPECT_EQ(io.out, kOpen + kLeft + kRight + kBreakNote);
  EXPECT_EQ(io.err, "");
}

// Output that fails: the report goes to standard error, naming the read
// before which the first block was to be written.
TEST(InProcessEnd, FailedOutputIsError101OnStandardError) {
  MemoryTerminal io("0\n1\n2\n");
  io.output_fails = true;
  EXPECT_EQ(program::Run(dialogue::Settings{}, io), 101);
  EXPECT_EQ(io.err, Report("101 at 0001:0028"));
}

// Problems worth the workers are read ahead with several jobs, here beyond
// an area that overflows; what was read beyond the reads of one job is
// given back, so that input stands where one job leaves it.
TEST(InProcessEnd, InputReadAheadIsGivenBack) {
  const std::string problems = Repeat("0\n1\n2000\n", 40);
  const std::string input = problems + "0\n7e12\n1\n" + problems + "rest of the file\n";
  std::size_t left_at[2] = {};
  std::string shown[2];
  for (const int k : {0, 1}) {
    MemoryTerminal io(input, 16);
    EXPECT_EQ(program::Run(dialogue::Settings{k == 0 ? 1u : 4u, nullptr}, io), 205);
    left_at[k] = io.input_at;
    shown[k] = io.out;
  }
  EXPECT_EQ(left_at[1], left_at[0]);
  EXPECT_LT(left_at[0], problems.size() + 32);
  EXPECT_EQ(shown[1], shown[0]);
}

// A read of standard input that fails between problems is runtime error 100
// at that read, never the end of input: the same with several jobs, whose
// problems worth the workers are read ahead up to the failure, as with one.
TEST(InProcessEnd, FailedReadIsError100WithAnyJobs) {
  const std::string problems = Repeat("0\n1\n2000\n", 40);
  std::string shown[2];
  for (const int k : {0, 1}) {
    MemoryTerminal io(problems, 16);
    io.input_fails_at_end = true;
    EXPECT_EQ(program::Run(dialogue::Settings{k == 0 ? 1u : 4u, nullptr}, io), 100) << k;
    shown[k] = io.out;
  }
  EXPECT_EQ(shown[0], Repeat(kProblem + Area("      1.33"), 40) + "\r\n" + kLeft +
                          Report("100 at 0001:0028"));
  EXPECT_EQ(shown[1], shown[0]);
}

// One Ctrl-C that ends the program and the reader of its output at once: the
// write that fails comes with the break, which ends the program (exit code
// 255, its note on standard error), not error 101. On the line editor, where
// each statement is written at once, and where output is collected: its
// block written before a wait for input, and a block that fills.
TEST(InProcessEnd, BreakThatComesWithAFailedWriteIsTheBreak) {
  struct Case {
    const char* what;
    bool interactive;
    std::string input;
    std::size_t written_before; // the bytes that go out before it fails
  };
  const Case cases[] = {
      {"OnTheLineEditor", true, "0\r1\r1\r", 0},
      {"BeforeAWaitForInput", false, "0\n1\n1\n", 0},
      // The first prompt goes out, then a read's problems fill a block.
      {"WhereTheBlockFills", false, Repeat("0\n1\n1\n", 2000), kProblem.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTerminal io(c.input);
    io.interactive = c.interactive;
    io.output_fails = true;
    io.output_before_failing = c.written_before;
    io.break_with_failed_output = true;
    EXPECT_EQ(program::Run(dialogue::Settings{}, io), 255);
    EXPECT_EQ(io.err, kBreakNote);
  }
}

// On a terminal the keys are echoed by the line editor, Enter as CR LF, and
// every way out puts the terminal's settings back.
struct Typed {
  const char* name;
  const char* keys;
  bool suspends;
  std::string output;
  int code;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

class OnTheLineEditor : public testing::TestWithParam<Typed> {};

TEST_P(OnTheLineEditor, EchoesTheKeysAndPutsTheTerminalBack) {
  const Typed& t = GetParam();
  MemoryTerminal io(t.keys);
  io.interactive = true;
  io.suspends = t.suspends;
  EXPECT_EQ(program::Run(dialogue::Settings{}, io), t.code);
  EXPECT_EQ(io.out, t.output);
  EXPECT_FALSE(io.taken);
  // Raw mode around each line, left at its end but where the break ends
  // the line; the terminal's own settings back last.
  const bool broken = t.code == 255;
  EXPECT_EQ(io.Count("EditingOff") + (broken ? 1 : 0), io.Count("EditingOn"));
  EXPECT_EQ(io.log.back(), "Restore");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OnTheLineEditor,
    testing::Values(
        Typed{"OneProblem", "0\r1\r1\r", true,
              kOpen + kLeft + "0\r\n" + kRight + "1\r\n" + kCount + "1\r\n" + Area("      1.50") +
                  kEndOfInput,
              0},
        // Ctrl-C typed: the break's note behind the prompt.
        Typed{"Break", "0\r\x03", true, kOpen + kLeft + "0\r\n" + kRight + kBreakNote, 255},
        // Where there is no suspending, Ctrl-Z then Enter on an
        // empty line is the end of input, "^Z" shown meanwhile.
        Typed{"EndMarkWithoutSuspending", "\x1a\r", false, kOpen + kLeft + "^Z\r\n", 0},
        // Backspace takes the mark back.
        Typed{"EndMarkTakenBack",
              "\x1a\x7f"
              "0\r1\r0\r",
              false, kOpen + kLeft + "^Z\b \b\b \b0\r\n" + kRight + "1\r\n" + kCount + "0\r\n", 0}),
    [](const testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

// A run leaves nothing for the next one in the same process.
TEST(InProcessEnd, ARunStartsAfresh) {
  MemoryTerminal first("0\n1\nx\n");
  EXPECT_EQ(program::Run(dialogue::Settings{}, first), 106);
  MemoryTerminal second("0\n1\n1\n");
  EXPECT_EQ(program::Run(dialogue::Settings{}, second), 0);
  EXPECT_EQ(second.out, kOneOne + kEndOfInput);
}

} // namespace
