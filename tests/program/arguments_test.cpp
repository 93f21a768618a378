// The built program's arguments: what each one prints on standard output
// and standard error, and the exit code. An argument the program answers
// ends it before the dialogue starts: problems fed to it stay unread.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

const std::string kProblems = "0\n1\n2\n0\n1\n0\n";
const std::string kUsage = "Usage: trapezoid [--jobs N] [--plot FILE] [--help | --version]\n";
const std::string kVersion =
    "trapezoid " TRAPEZOID_PROJECT_VERSION "\nCopyright (C) 2026 the trapezoid developers"
    "\nLicense MIT: <https://opensource.org/licenses/MIT>\n";

std::string Unexpected(const std::string& argument) {
  return "trapezoid: unexpected argument '" + argument + "'\n" + kUsage;
}

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int code;
};

// Named by its row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Arguments : public testing::TestWithParam<Case> {};

TEST_P(Arguments, PrintTheseTextsAndEndWithThisCode) {
  const Case& c = GetParam();
  const Outcome got = RunWith(c.arguments, kProblems);
  ASSERT_FALSE(got.timed_out) << "the program did not end\n" << Describe(got);
  EXPECT_EQ(got.out, c.out);
  EXPECT_EQ(got.err, c.err);
  EXPECT_EQ(got.signal, 0) << Describe(got);
  EXPECT_EQ(got.exit_code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Program, Arguments,
    testing::Values(
        // No argument: the dialogue as ever.
        Case{"NoneRunsTheDialogue", {}, kProblem + Area("      1.38") + kProblem, "", 0},
        Case{"Version", {"--version"}, kVersion, "", 0},
        // Files are not read: problems come on standard input.
        Case{"FileName", {"problems.txt"}, "", Unexpected("problems.txt"), 2},
        Case{"UnknownOption", {"--verbose"}, "", Unexpected("--verbose"), 2},
        Case{"OptionWithValue", {"--help=all"}, "", Unexpected("--help=all"), 2},
        Case{"OptionsAreCaseSensitive", {"-H"}, "", Unexpected("-H"), 2},
        Case{"LoneDash", {"-"}, "", Unexpected("-"), 2},
        Case{"DoubleDash", {"--"}, "", Unexpected("--"), 2},
        Case{"Empty", {""}, "", Unexpected(""), 2},
        // Named as given, in UTF-8 on every system.
        Case{"AnyCharacters", {"\u0416\u4E2D"}, "", Unexpected("\u0416\u4E2D"), 2},
        // Among several, the first that is not an option is refused, even
        // behind an option; among options the first decides.
        Case{"FirstUnexpectedNamed", {"a", "b"}, "", Unexpected("a"), 2},
        Case{"UnexpectedBehindAnOption", {"--version", "x"}, "", Unexpected("x"), 2},
        Case{"FirstOptionDecides", {"--version", "--help"}, kVersion, "", 0},
        // The jobs change nothing shown; a count of them that is no whole
        // number from 1 to 1024 is refused.
        Case{
            "JobsRunTheDialogue", {"--jobs", "3"}, kProblem + Area("      1.38") + kProblem, "", 0},
        Case{"ShortJobs", {"-j", "1"}, kProblem + Area("      1.38") + kProblem, "", 0},
        Case{"JobsWithValue", {"--jobs=1024"}, kProblem + Area("      1.38") + kProblem, "", 0},
        Case{"JobsThenVersion", {"-j", "2", "--version"}, kVersion, "", 0},
        Case{"NoJobs", {"--jobs", "0"}, "", Unexpected("0"), 2},
        Case{"NegativeJobs", {"-j", "-2"}, "", Unexpected("-2"), 2},
        Case{"JobsNotANumber", {"--jobs", "many"}, "", Unexpected("many"), 2},
        Case{"TooManyJobs", {"--jobs", "1025"}, "", Unexpected("1025"), 2},
        Case{"AbsurdlyManyJobs",
             {"--jobs=99999999999999999999"},
             "",
             Unexpected("--jobs=99999999999999999999"),
             2},
        Case{"JobsMissingItsCount", {"--jobs"}, "", Unexpected("--jobs"), 2},
        Case{"JobsWithAPlusSign", {"--jobs", "+4"}, "", Unexpected("+4"), 2},
        Case{"JobsWithALetterBehind", {"--jobs", "4x"}, "", Unexpected("4x"), 2},
        Case{"JobsWithAFraction", {"--jobs=2.5"}, "", Unexpected("--jobs=2.5"), 2},
        Case{"JobsWithABlankBehind", {"-j", "4 "}, "", Unexpected("4 "), 2}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Help, TellsUsageInputAndEveryExitCodeOnStandardOutput) {
  const Outcome got = RunWith({"--help"}, kProblems);
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.exit_code, 0) << Describe(got);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.out.rfind(kUsage, 0), 0u) << got.out;
  EXPECT_NE(got.out.find("trapezoid < problems.txt"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("\n      --plot FILE, --plot=FILE\n"), std::string::npos) << got.out;
  // The whole description: the manual page, on Windows the zip's text.
#if defined(TEST_WINDOWS_PROGRAM)
  EXPECT_NE(got.out.find("\nSee README.txt for "), std::string::npos) << got.out;
#else
  EXPECT_NE(got.out.find("\nSee trapezoid(1) for "), std::string::npos) << got.out;
#endif
  for (const char* code :
       {"\n  0 ", "\n  2 ", "\n  100 ", "\n  101 ", "\n  106 ", "\n  205 ", "\n  255 "}) {
    EXPECT_NE(got.out.find(code), std::string::npos) << "exit code" << code;
  }
  // The short option is the same.
  const Outcome h = RunWith({"-h"}, kProblems);
  EXPECT_EQ(h.out, got.out);
  EXPECT_EQ(h.exit_code, 0);
}

TEST(Options, UnwritableOutputEndsWithTheOutputErrorCode) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no /dev/full on this system";
  for (const char* option : {"--help", "--version"}) {
    const Outcome got = RunWith({option}, kProblems, Output::kFull);
    EXPECT_EQ(got.exit_code, 101) << option << "\n" << Describe(got);
    EXPECT_EQ(got.err, "") << option;
  }
}

// On a terminal, a refused argument leaves it as it was: nothing shown on
// it, its settings never changed, no typed line waited for.
TEST(OnTerminal, RefusedArgumentLeavesTheTerminalAlone) {
  Session s(Terminal{}, {"problems.txt"});
  const Outcome got = s.End();
  ASSERT_FALSE(got.timed_out) << Describe(got);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, Unexpected("problems.txt"));
  EXPECT_EQ(got.exit_code, 2) << Describe(got);
  EXPECT_TRUE(got.terminal_restored);
}

} // namespace
