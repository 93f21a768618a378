// The built program fed hostile bytes through a pipe: whatever comes, it ends
// with the dialogue's own output and exit code, in bounded time and memory.
// Piped input has no echo: the typed values do not appear in the output.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

// The runtime error reports where the checks after the three reads stand.
// A malformed left point: the report follows its prompt.
const std::string kLeftRefused = "\r\n" + kLeft + Report("106 at 0001:0028");
const std::string kBadCount = Report("106 at 0001:0060");
const std::string kEndedAtRight = Report("100 at 0001:0038");
const std::string kEndedAtCount = Report("100 at 0001:0060");

using program::Repeat; // and one of single characters:
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

struct Case {
  const char* name;
  std::string input;
  int exit_code;
  std::string output; // all of standard output
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsWithTheDialoguesOwnOutput) {
  const Case& c = GetParam();
  const Outcome o = RunProgram(c.input);
  ASSERT_FALSE(o.timed_out) << Describe(o);
  ASSERT_EQ(o.signal, 0) << Describe(o);
  EXPECT_EQ(o.exit_code, c.exit_code) << Describe(o);
  EXPECT_EQ(o.out, c.output) << Describe(o);
  EXPECT_EQ(o.err, "") << Describe(o);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

const Case kLongLines[] = {
    {"megabyte_of_blanks", Repeat(' ', kMegabyte), 0, kEndOfInput},
    {"megabyte_of_empty_lines", Repeat('\n', kMegabyte), 0, kEndOfInput},
    // The rest of a line is dropped and nothing of it reaches the next read.
    {"megabyte_line_after_a_number", "2 " + Repeat('x', kMegabyte) + "\n3\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    {"megabyte_of_digits", Repeat('9', kMegabyte) + "\n", 106, kLeftRefused},
    {"megabyte_without_a_line_end", Repeat('x', kMegabyte), 106, kLeftRefused},
    // A piped line is not cut at the typed line's 126 characters.
    {"point_beyond_126_characters_read", Repeat(' ', 126) + "2\n3\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    {"count_beyond_126_characters_read", "0\n1\n" + Repeat(' ', 126) + "1\n", 0,
     kProblem + Area("      1.50") + kEndOfInput},
};
INSTANTIATE_TEST_SUITE_P(LongLines, HostileInput, testing::ValuesIn(kLongLines), CaseName);

// Octal escapes below keep a digit that follows from joining the escape.
const Case kControlBytes[] = {
    // A NUL is a blank like any code of 32 or less; it ends neither the line
    // nor the input.
    {"nul_before_a_number", std::string("\0 4\n5\n1\n", 8), 0,
     kProblem + Area("     21.50") + kEndOfInput},
    {"nul_ends_a_number", std::string("2\0009\n3\n1\n", 8), 0,
     kProblem + Area("      7.50") + kEndOfInput},
    // Backspace, Esc, Ctrl-C, Ctrl-D and Ctrl-Z from a pipe are bytes, not
    // keys: blanks.
    {"control_codes_are_blanks", "\1\10\33\37\t\13\14\r2\0039\n\4\0323\n\33\33\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    {"delete_is_not_a_blank", "\1771\n", 106, kLeftRefused},
    {"escape_sequence_leaves_text", "\33[A\n", 106, kLeftRefused},
};
INSTANTIATE_TEST_SUITE_P(ControlBytes, HostileInput, testing::ValuesIn(kControlBytes), CaseName);

// Bytes above 127 are characters of a number's run, never blanks.
const Case kInvalidUtf8[] = {
    {"byte_ff_before_a_number", "\3771\n", 106, kLeftRefused},
    {"byte_80_after_a_number", "1\200\n", 106, kLeftRefused},
    {"truncated_sequence", "1\303(\n", 106, kLeftRefused},
    {"no_break_space", "\302\2401\n", 106, kLeftRefused},
    {"overlong_nul", "\300\200\n", 106, kLeftRefused},
    {"surrogate_at_the_count", "0\n1\n\355\240\200\n", 106, kProblem + kBadCount},
    {"in_the_discarded_rest", "1 \377\376\300\200\n2\n1\n", 0,
     kProblem + Area("      3.50") + kEndOfInput},
};
INSTANTIATE_TEST_SUITE_P(InvalidUtf8, HostileInput, testing::ValuesIn(kInvalidUtf8), CaseName);

// Of a Real's run the first 64 characters are converted, of a whole number's
// the first 32; the rest is consumed and ignored.
const Case kLongNumbers[] = {
    {"real_ignores_rest_past_64", Repeat('0', 62) + "1." + Repeat('x', 60) + "\n2\n1\n", 0,
     kProblem + Area("      3.50") + kEndOfInput},
    {"real_digit_65_ignored", Repeat('0', 64) + "5\n1\n1\n", 0,
     kProblem + Area("      1.50") + kEndOfInput},
    {"real_too_large_within_64", "1" + Repeat('0', 100) + "\n", 106, kLeftRefused},
    {"whole_ignores_rest_past_32", "0\n1\n" + Repeat('0', 31) + "1zz\n", 0,
     kProblem + Area("      1.50") + kEndOfInput},
    {"whole_too_large_within_32", "0\n1\n" + Repeat('9', 40) + "\n", 106, kProblem + kBadCount},
};
INSTANTIATE_TEST_SUITE_P(LongNumbers, HostileInput, testing::ValuesIn(kLongNumbers), CaseName);

// Lines of any length from a pipe: the typed line's 126 characters are the
// line editor's limit alone. The number after any number of blanks is read,
// and the later lines fill the prompts they belong to.
// Several lines of a read (kProgramRead bytes) and of the line editor's
// limit (126), so that blanks and numbers straddle both.
const Case kLongPipedLines[] = {
    {"number_after_130_blanks", Repeat(' ', 130) + "2\n3\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    {"every_answer_after_10000_blanks",
     Repeat(' ', 10000) + "2\n" + std::string(10000, '\t') + "3\n" + Repeat(' ', 10000) + "1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    // A number that would have been cut at the line's 126th character.
    {"number_across_character_126", Repeat(' ', 121) + "1.5e12\n-1\n0\n", 0,
     "\r\n" + kLeft + kRight + "\a Swap value \r\n Left Point =      -1.00\r\n" +
         " Right Point = 1500000000000.00\r\n" + kCount},
    {"number_across_a_refill", Repeat(' ', kProgramRead - 2) + "2.5\n3\n1\n", 0,
     kProblem + Area("      4.31") + kEndOfInput},
    // Any code of 32 or less before the number is passed over, and a line of
    // nothing else is passed over whole.
    {"control_codes_before_a_number", Repeat(std::string("\t\r\0\x1f ", 5), 3000) + "2\n3\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    {"long_line_of_blanks_passed_over",
     Repeat(' ', 10000) + "\n" + Repeat(' ', 300) + "\n2\n3\n1\n", 0,
     kProblem + Area("      7.50") + kEndOfInput},
    // The 64 and 32 character cut of a number's text applies behind the
    // blanks as before: this left point is 1, equal to the right one.
    {"point_text_cut_at_64_after_blanks",
     Repeat(' ', 10000) + std::string(63, '0') + "15\n1\n0\n1\n1\n", 0,
     "\r\n" + kLeft + kRight + kLeft + kRight + kCount + Area("      1.50") + kEndOfInput},
    {"count_text_cut_at_32_after_blanks",
     "0\n1\n" + Repeat(' ', 10000) + std::string(31, '0') + "1zz" + Repeat(' ', 5000) + "7\n", 0,
     kProblem + Area("      1.50") + kEndOfInput},
};
INSTANTIATE_TEST_SUITE_P(LongPipedLines, HostileInput, testing::ValuesIn(kLongPipedLines),
                         CaseName);

const Case kInputEnds[] = {
    {"nothing", "", 0, kEndOfInput},
    // A number cut by the end of input is read as it stands.
    {"in_the_left_point", "1", 100, "\r\n" + kLeft + kRight + kEndedAtRight},
    {"in_the_right_point", "0\n1", 100, kProblem + kEndedAtCount},
    {"in_the_count", "0\n1\n2", 0, kProblem + Area("      1.38") + kEndOfInput},
    {"in_the_second_problem", "0\n1\n1\n5", 100,
     kProblem + Area("      1.50") + "\r\n" + kLeft + kRight + kEndedAtRight},
    {"after_a_lone_sign", "-", 106, kLeftRefused},
    {"after_an_exponent_mark", "1e", 106, kLeftRefused},
    {"after_a_hex_mark", "0\n1\n$", 106, kProblem + kBadCount},
};
INSTANTIATE_TEST_SUITE_P(InputEnds, HostileInput, testing::ValuesIn(kInputEnds), CaseName);

// A copy of the input would need tens of megabytes; the program keeps one
// line. The bound leaves room for the noise of a sanitized build.
TEST(HostileMemory, StaysBoundedOnHugeInput) {
  const Outcome small = RunProgram("2\n3\n1\n");
  ASSERT_EQ(small.exit_code, 0) << Describe(small);
  constexpr std::size_t kSize = 32 * kMegabyte;
  // A long line after a number, many empty lines, and blanks before a number
  // (passed over as they come, never kept).
  for (const std::string& input :
       {"2 " + Repeat('x', kSize) + "\n3\n1\n", Repeat('\n', kSize) + "2\n3\n1\n",
        Repeat(' ', kSize / 2) + "2\n" + Repeat(' ', kSize / 2) + "3\n1\n"}) {
    const Outcome big = RunProgram(input);
    ASSERT_TRUE(big.all_typed) << Describe(big);
    ASSERT_EQ(big.exit_code, 0) << Describe(big);
    EXPECT_EQ(big.out, small.out);
    EXPECT_LT(big.peak_rss_kb, small.peak_rss_kb + 8L * 1024) << Describe(big);
    EXPECT_LT(big.peak_rss_kb, FootprintKb() + 16 * 1024) << Describe(big);
  }
}

// Keys a terminal can send that neither end the line nor the program:
// printable text, erasing, escape sequences, Alt-keys, other control codes,
// valid and broken UTF-8. Always the same pieces, from a fixed seed.
std::string TerminalJunk(std::size_t size) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kPieces[] = {
      "a"sv, "1.5e3"sv, " "sv, "$FF"sv, "\x7f"sv, "\b"sv, "\x15"sv, "\x01"sv, "\t"sv, "\0"sv,
      "\x1f"sv,
      // Escape sequences, an Alt-key, a lone Esc.
      "\x1b[A"sv, "\x1b[1;5D"sv, "\x1bOP"sv, "\x1b[3~"sv, "\x1b[200~"sv, "\x1bx"sv, "\x1b"sv,
      // UTF-8: whole characters, then broken, overlong, surrogate, too large, cut.
      "\xc3\xa9"sv, "\xe2\x82\xac"sv, "\xf0\x9f\x98\x80"sv, "\xff"sv, "\xc3("sv, "\xc0\x80"sv,
      "\xed\xa0\x80"sv, "\xf4\x90\x80\x80"sv, "\xe2\x82"sv};
  std::mt19937 random(20261222);
  std::string junk;
  while (junk.size() < size) junk += kPieces[random() % std::size(kPieces)];
  return junk + "x"; // ends in a whole key
}

const std::string kAreaShown = kArea + "      1.50";

// On a terminal the same holds, and the terminal gets its settings back
// however the program ends.
TEST(HostileTerminal, MegabyteOfJunkKeysThenAProblem) {
  const Outcome o = RunOnTerminal({{kLeft, TerminalJunk(kMegabyte) + "\x15"
                                                                     "0\r"},
                                   {kRight, "1\r"},
                                   {kCount, "1\r"},
                                   {kAreaShown + "\r\r\n\r\r\n" + kLeft, "\x04"}});
  ASSERT_FALSE(o.timed_out) << Describe(o);
  EXPECT_EQ(o.exit_code, 0) << Describe(o);
  EXPECT_TRUE(o.terminal_restored) << Describe(o);
  // Far below what a few bytes kept for each of a million keys would need.
  EXPECT_LT(o.peak_rss_kb, FootprintKb() + 16 * 1024) << Describe(o);
}

TEST(HostileTerminal, MegabyteNumberIsRefused) {
  const Outcome o = RunOnTerminal({{kLeft, Repeat('9', kMegabyte) + "\r"}});
  ASSERT_FALSE(o.timed_out) << Describe(o);
  EXPECT_EQ(o.exit_code, 106) << Describe(o);
  EXPECT_NE(o.out.find("Runtime error 106 at 0001:0028."), std::string::npos) << Describe(o);
  EXPECT_TRUE(o.terminal_restored) << Describe(o);
}

TEST(HostileTerminal, BreakAfterJunkKeys) {
  const Outcome o = RunOnTerminal({{kLeft, TerminalJunk(kMegabyte / 16) + "\x03"}});
  ASSERT_FALSE(o.timed_out) << Describe(o);
  EXPECT_EQ(o.exit_code, 255) << Describe(o);
  EXPECT_NE(o.out.find("^C"), std::string::npos) << Describe(o);
  EXPECT_TRUE(o.terminal_restored) << Describe(o);
}

} // namespace
