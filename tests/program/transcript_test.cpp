// The built program run through pipes: typed input in, and the bytes it
// writes, its standard error and its exit status compared exactly.

#include <signal.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "dialogue_model.h"
#include "dialogue_texts.h"
#include "run_program.h"
#include "transcripts.h"

namespace {

using namespace std::string_literals;
using namespace program; // the runner and the dialogue's texts

class Transcripts : public testing::TestWithParam<Transcript> {};

TEST_P(Transcripts, ShowExactlyTheseBytesAndEndWithThisCode) {
  const Transcript& t = GetParam();
  const Outcome got = RunProgram(t.input);
  ASSERT_FALSE(got.timed_out) << "the program did not end\n" << Describe(got);
  EXPECT_EQ(got.out, t.output);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.signal, 0) << Describe(got);
  EXPECT_EQ(got.exit_code, t.code);
}

// The model of the dialogue that the dialogue fuzz target holds the program
// against gives the same transcripts.
TEST_P(Transcripts, AreTheModelsToo) {
  const Transcript& t = GetParam();
  const dialogue_model::Transcript model = dialogue_model::ModelDialogue(t.input);
  EXPECT_EQ(model.output, t.output);
  EXPECT_EQ(model.exit_code, t.code);
}

INSTANTIATE_TEST_SUITE_P(Dialogue, Transcripts, testing::ValuesIn(DialogueTranscripts()),
                         [](const testing::TestParamInfo<Transcript>& info) {
                           return std::string(info.param.name);
                         });

// Random files of problems: points of every form and sign, at the limits
// and beyond them, now and then a malformed one, counts that are asked
// again, blank lines, blanks around a number and text behind it, and input
// that ends inside a problem. The program's whole output and exit code are
// the model's.
TEST(Transcripts, OfRandomProblemsAreTheModels) {
  const char* const points[] = {
      "0",     "1",      "-1",     "2.5",   "-3",     "1e3",    "1E$A",           ".5",
      "-.",    "5.",     "1.7E38", "1e-39", "9.2e18", "-1e19",  "7e12",           "-7e12",
      "0.001", "-0.001", "1.335",  "-2e2",  "3",      "-4.5e1", "123456789012.5", "1e-3",
  };
  const char* const malformed[] = {"12,5", "5x", "$10", "--1", "1.8E38", "E3", "1.2.3", "12.0"};
  const char* const counts[] = {"1", "2", "3", "4", "5", "9", "17", "40", "$1F", "-5", "65536"};
  std::mt19937_64 random(1019);
  const auto one_of = [&](const auto& list) {
    return std::string(list[random() % std::size(list)]);
  };
  // A line holding `text`, sometimes behind blank lines, with blanks around
  // it or a word behind it.
  const auto line = [&](const std::string& text) {
    std::string l = random() % 10 == 0 ? "\n \n" : "";
    l += random() % 4 == 0 ? "  " + text + " 7" : text;
    return l + "\n";
  };
  const auto point = [&] {
    if (random() % 16 == 0) return one_of(malformed);
    if (random() % 3 != 0) return one_of(points);
    return std::to_string(static_cast<int>(random() % 2000) - 1000) + "." +
           std::to_string(random() % 100) + (random() % 2 == 0 ? "" : "e-1");
  };
  for (int k = 0; k < 60; ++k) {
    std::string input;
    for (int problem = 1 + static_cast<int>(random() % 5); problem > 0; --problem) {
      input += line(point()) + line(point());
      if (random() % 8 == 0) input += line(one_of(counts));
      input += line(random() % 16 == 0 ? one_of(malformed) : one_of(counts));
    }
    if (random() % 6 == 0) input.resize(static_cast<std::size_t>(random() % input.size()));
    const Outcome got = RunProgram(input);
    const dialogue_model::Transcript model = dialogue_model::ModelDialogue(input);
    EXPECT_EQ(got.out, model.output) << "input: " << input;
    EXPECT_EQ(got.exit_code, model.exit_code) << "input: " << input;
  }
}

// A break request while the program waits for a line from a pipe.
TEST(BreakRequest, EndsWithCaretCAndCode255) {
  const Outcome got = RunProgram("0\n", Output::kPipe, kRight);
  ASSERT_FALSE(got.timed_out) << "the break was not acted on\n" << Describe(got);
  EXPECT_EQ(got.out, kOpen + kLeft + kRight + "^C\r\n");
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.signal, 0) << Describe(got);
  EXPECT_EQ(got.exit_code, 255);
}

// Output that is not a terminal is written in blocks: the first block, the
// opening of the first problem, goes out before the left point is read.
TEST(FailedOutput, FullDeviceIsError101OnStandardError) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no /dev/full on this system";
  const Outcome got = RunProgram("0\n1\n2\n", Output::kFull);
  ASSERT_FALSE(got.timed_out);
  EXPECT_EQ(got.signal, 0) << Describe(got);
  EXPECT_EQ(got.exit_code, 101);
  EXPECT_EQ(got.err, "Runtime error 101 at 0001:0028.\r\n");
}

#if defined(TEST_WINDOWS_PROGRAM)
// Windows has no SIGPIPE: a write to a pipe whose reader went fails as any
// write does.
TEST(FailedOutput, ClosedPipeIsError101OnStandardError) {
  const Outcome got = RunProgram("0\n1\n2\n", Output::kClosedPipe);
  ASSERT_FALSE(got.timed_out);
  EXPECT_EQ(got.signal, 0) << Describe(got);
  EXPECT_EQ(got.exit_code, 101);
  EXPECT_EQ(got.err, "Runtime error 101 at 0001:0028.\r\n");
}
#else
TEST(FailedOutput, ClosedPipeEndsQuietlyBySigpipe) {
  const Outcome got = RunProgram("0\n1\n2\n", Output::kClosedPipe);
  ASSERT_FALSE(got.timed_out);
  EXPECT_EQ(got.exit_code, -1) << Describe(got);
  EXPECT_EQ(got.signal, SIGPIPE);
  EXPECT_EQ(got.err, "");
}
#endif

} // namespace
