// Lines of any length from a pipe: the typed line's 126 characters are the
// line editor's limit alone. The number after any number of blanks is read,
// the later lines fill the prompts they belong to, and the program keeps no
// more than a bounded part of any line.

#include <gtest/gtest.h>

#include <string>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string all;
  all.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += piece;
  return all;
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

struct Case {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LongPipedLines : public testing::TestWithParam<Case> {};

TEST_P(LongPipedLines, AreReadWholeAndFillTheirOwnPrompts) {
  const Case& c = GetParam();
  const Outcome o = RunProgram(c.input);
  ASSERT_FALSE(o.timed_out) << Describe(o);
  EXPECT_EQ(o.signal, 0) << Describe(o);
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  EXPECT_EQ(o.out, c.output) << Describe(o);
  EXPECT_EQ(o.err, "") << Describe(o);
}

// Several lines of the input buffer (4096 bytes) and of the line editor's
// limit (126), so that blanks and numbers straddle both.
const Case kCases[] = {
    {"number_after_130_blanks", Blanks(130) + "2\n3\n1\n",
     kProblem + Area("      7.50") + kEndOfInput},
    {"every_answer_after_10000_blanks",
     Blanks(10000) + "2\n" + std::string(10000, '\t') + "3\n" + Blanks(10000) + "1\n",
     kProblem + Area("      7.50") + kEndOfInput},
    // A number that would have been cut at the line's 126th character.
    {"number_across_character_126", Blanks(121) + "1.5e12\n-1\n0\n",
     "\r\n" + kLeft + kRight + "\a Swap value \r\n Left Point =      -1.00\r\n" +
         " Right Point = 1500000000000.00\r\n" + kCount},
    {"number_across_a_refill", Blanks(4094) + "2.5\n3\n1\n",
     kProblem + Area("      4.31") + kEndOfInput},
    // Any code of 32 or less before the number is passed over, and a line of
    // nothing else is passed over whole.
    {"control_codes_before_a_number", Repeat(std::string("\t\r\0\x1f ", 5), 3000) + "2\n3\n1\n",
     kProblem + Area("      7.50") + kEndOfInput},
    {"long_line_of_blanks_passed_over", Blanks(10000) + "\n" + Blanks(300) + "\n2\n3\n1\n",
     kProblem + Area("      7.50") + kEndOfInput},
    // The 64 and 32 character cut of a number's text applies behind the
    // blanks as before: this left point is 1, equal to the right one.
    {"point_text_cut_at_64_after_blanks", Blanks(10000) + std::string(63, '0') + "15\n1\n0\n1\n1\n",
     "\r\n" + kLeft + kRight + kLeft + kRight + kCount + Area("      1.50") + kEndOfInput},
    {"count_text_cut_at_32_after_blanks",
     "0\n1\n" + Blanks(10000) + std::string(31, '0') + "1zz" + Blanks(5000) + "7\n",
     kProblem + Area("      1.50") + kEndOfInput},
};
INSTANTIATE_TEST_SUITE_P(Pipe, LongPipedLines, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Blanks before a number are passed over as they come, never kept: the peak
// memory does not grow with them. The bound leaves room for the noise of a
// sanitized build.
TEST(LongPipedLineMemory, BlanksBeforeANumberAreNotKept) {
  const Outcome small = RunProgram("2\n3\n1\n");
  ASSERT_EQ(small.exit_code, 0) << Describe(small);
  constexpr std::size_t kSize = std::size_t{24} << 20;
  const Outcome big = RunProgram(Blanks(kSize) + "2\n" + Blanks(kSize) + "3\n1\n");
  ASSERT_EQ(big.exit_code, 0) << Describe(big);
  EXPECT_EQ(big.out, small.out);
  EXPECT_LT(big.peak_rss_kb, small.peak_rss_kb + 8L * 1024) << Describe(big);
}

} // namespace
