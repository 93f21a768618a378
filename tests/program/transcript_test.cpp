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

namespace {

using namespace std::string_literals;
using namespace program; // the runner and the dialogue's texts

const std::string kOpen = "\r\n";
const std::string kSwap = "\a Swap value \r\n";
std::string Echo(const std::string& left, const std::string& right) {
  return kSwap + " Left Point = " + left + "\r\n Right Point = " + right + "\r\n";
}

struct Transcript {
  const char* name;
  std::string input;
  std::string output;
  int code;
};

// Named by its row, not dumped as bytes.
void PrintTo(const Transcript& t, std::ostream* os) { *os << t.name; }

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

INSTANTIATE_TEST_SUITE_P(
    Dialogue, Transcripts,
    testing::Values(
        // One problem, then a count of 0 ends the run.
        Transcript{"RoadOfOneProblem", "0\n1\n2\n0\n1\n0\n",
                   kProblem + Area("      1.38") + kProblem, 0},
        Transcript{"FirstCountZeroEndsAtOnce", "0\n1\n0\n", kProblem, 0},
        Transcript{"EqualPointsAskedAgain", "0\n0\n3\n3\n0\n1\n1\n",
                   kOpen + kLeft + kRight + kLeft + kRight + kLeft + kRight + kCount +
                       Area("      1.50") + kEndOfInput,
                   0},
        Transcript{"ReversedPointsExchanged", "5\n2\n3\n",
                   kOpen + kLeft + kRight + Echo("      2.00", "      5.00") + kCount +
                       Area("     42.50") + kEndOfInput,
                   0},
        Transcript{"TinyReversedPointsEchoSignedZero", "0.001\n-0.001\n0\n",
                   kOpen + kLeft + kRight + Echo("     -0.00", "      0.00") + kCount, 0},
        Transcript{"NegativeCountAskedAgain", "0\n1\n-5\n0\n", kProblem + kCount, 0},
        // 65536 would count as 0 if cut to 16 bits; it is asked again.
        Transcript{"CountAboveLargestAskedAgain", "0\n1\n65536\n70000\n65535\n",
                   kProblem + kCount + kCount + Area("      1.33") + kEndOfInput, 0},
        Transcript{"RestOfLineDiscarded", "0 7\n1 x\n2 -4\n",
                   kProblem + Area("      1.38") + kEndOfInput, 0},
        Transcript{"BlankLinesPassedOverWithoutPrompt", "\n   \n\t\n0\n\n1\n \n1\n",
                   kProblem + Area("      1.50") + kEndOfInput, 0},
        // Only the first 64 characters of a point are read: this left point
        // is 1, not 15, equal to the right one, so both are asked again.
        Transcript{
            "LongPointTextIsCut", std::string(63, '0') + "15\n1\n0\n1\n1\n",
            kOpen + kLeft + kRight + kLeft + kRight + kCount + Area("      1.50") + kEndOfInput, 0},
        Transcript{"LastLineWithoutLineEnd", "0\n1\n0", kProblem, 0},
        Transcript{"WindowsLineEnds", "0\r\n1\r\n1\r\n",
                   kProblem + Area("      1.50") + kEndOfInput, 0},

        // End of input where a problem starts is a normal end.
        Transcript{"NoInputAtAll", "", kEndOfInput, 0},
        Transcript{"OnlyBlankLines", "\n \n\n", kEndOfInput, 0},
        Transcript{"EndBetweenProblems", "0\n1\n2\n", kProblem + Area("      1.38") + kEndOfInput,
                   0},
        Transcript{"ManyProblemsNothingLost", Repeat("0\n1\n2\n", 500),
                   Repeat(kProblem + Area("      1.38"), 500) + kEndOfInput, 0},

        // End of input inside a problem.
        Transcript{"EndAtRightPoint", "0\n",
                   kOpen + kLeft + kRight + "Runtime error 100 at 0001:0038.\r\n", 100},
        Transcript{"EndAtCount", "0\n1\n", kProblem + "Runtime error 100 at 0001:0060.\r\n", 100},
        Transcript{"EndAtLeftPointAskedAgain", "2\n2\n",
                   kOpen + kLeft + kRight + kLeft + "Runtime error 100 at 0001:0028.\r\n", 100},
        Transcript{"EndAtCountAskedAgain", "0\n1\n-1\n",
                   kProblem + kCount + "Runtime error 100 at 0001:0060.\r\n", 100},

        // Malformed numbers, at each of the three reads.
        Transcript{"BadLeftPoint", "12,5\n", kOpen + kLeft + "Runtime error 106 at 0001:0028.\r\n",
                   106},
        Transcript{"BadRightPoint", "0\n1.2.3\n",
                   kOpen + kLeft + kRight + "Runtime error 106 at 0001:0038.\r\n", 106},
        Transcript{"BadCount", "0\n1\n12.0\n", kProblem + "Runtime error 106 at 0001:0060.\r\n",
                   106},
        Transcript{"BadNumberAfterAProblem", "0\n1\n1\nE3\n",
                   kProblem + Area("      1.50") + kOpen + kLeft +
                       "Runtime error 106 at 0001:0028.\r\n",
                   106},

        // The area overflows: the report stands behind the label.
        Transcript{"AreaOverflow", "0\n7e12\n1\n",
                   kProblem + kArea + "Runtime error 205 at 0002:0058.\r\n", 205}),
    [](const testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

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
