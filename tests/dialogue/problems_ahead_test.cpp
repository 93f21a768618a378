// The dialogue's reading of the problems ahead of its reads, for the batch,
// on the program's own console over an in-memory terminal: the problems
// read ahead are those the dialogue then reads, by the same rules, and the
// reading ahead stops where the dialogue will.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area/problem.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/problems_ahead.h"
#include "dialogue/program_values.h"
#include "memory_terminal.h"
#include "real/real.h"
#include "terminal/terminal.h"

namespace {

using area::Problem;
using dialogue::ProblemsAhead;
using fakes::MemoryTerminal;
using Next = batch::Source::Next;

Problem Whole(std::uint16_t left, std::uint16_t right, std::uint16_t sections) {
  return {real::RealFromWhole(left), real::RealFromWhole(right), sections};
}

// The problems read ahead from the start of `input` until the reading
// ahead gives something other than a problem, which is `last`.
std::vector<Problem> ReadAhead(const std::string& input, Next& last) {
  MemoryTerminal io(input, 5);
  terminal::Terminal terminal(io);
  console::Console console(terminal);
  console.Start();
  ProblemsAhead ahead(console);
  std::vector<Problem> problems;
  EXPECT_TRUE(ahead.StartHere());
  Problem problem;
  while ((last = ahead.NextProblem(problem)) == Next::kProblem) problems.push_back(problem);
  console.Close();
  return problems;
}

// The rules of the dialogue: equal points asked for again, points exchanged
// into their order, counts out of range asked for again, the rest of a line
// after a number passed over.
TEST(ProblemsAhead, TakesTheProblemsByTheDialoguesRules) {
  Next last = Next::kProblem;
  const std::vector<Problem> problems = ReadAhead("1\n2\n3\n"          // a problem as it is
                                                  "5 and more\n2\n7\n" // exchanged
                                                  "4\n4\n0\n3\n9\n"    // equal points again
                                                  "0\n1\n-1\n70000\n65535\n",
                                                  last);
  const std::vector<Problem> expected{Whole(1, 2, 3), Whole(2, 5, 7), Whole(0, 3, 9),
                                      Whole(0, 1, 65535)};
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(last, Next::kStop); // the end of input
}

// Where the dialogue ends or stops with an error, the reading ahead stops
// and stays stopped.
TEST(ProblemsAhead, StopsWhereTheDialogueEndsOrStops) {
  for (const char* input : {"1\n2\n3\n0\n1\n0\n1\n2\n3\n", // a count of 0 ends it
                            "1\n2\n3\n0\nx\n1\n2\n3\n",    // a number of the wrong form
                            "1\n2\n3\n0\n1\n"}) {          // input ends within a problem
    Next last = Next::kProblem;
    const std::vector<Problem> problems = ReadAhead(input, last);
    EXPECT_EQ(problems, std::vector<Problem>{Whole(1, 2, 3)}) << input;
    EXPECT_EQ(last, Next::kStop) << input;
  }
}

// Reading ahead, held back where the terminal's ring of reads ahead is
// full (kNotYet), goes on from the same place once the dialogue's reads
// have made room, and every problem read ahead is the one the dialogue
// then reads.
TEST(ProblemsAhead, AgreesWithTheDialoguesReadsWhenHeldBack) {
  std::string input;
  std::vector<Problem> expected;
  for (std::uint16_t k = 0; k < 400; ++k) {
    const auto left = static_cast<std::uint16_t>(k % 97);
    const auto sections = static_cast<std::uint16_t>(1 + k * 131 % 65535);
    input += std::to_string(left + 3) + "\n" + std::to_string(left) + "\n" +
             std::to_string(sections) + "\n";
    expected.push_back(Whole(left, static_cast<std::uint16_t>(left + 3), sections));
  }
  // Pieces of 5 bytes: the ring of reads ahead holds far fewer than all.
  MemoryTerminal io(input, 5);
  terminal::Terminal terminal(io);
  console::Console console(terminal);
  console.Start();
  ProblemsAhead ahead(console);
  ASSERT_TRUE(ahead.StartHere());
  std::vector<Problem> read_ahead;
  std::size_t held_back = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    Problem problem;
    Next next = Next::kProblem;
    while (read_ahead.size() < expected.size() &&
           (next = ahead.NextProblem(problem)) == Next::kProblem) {
      read_ahead.push_back(problem);
    }
    if (next == Next::kNotYet) ++held_back;
    ASSERT_NE(next, Next::kStop) << "after " << read_ahead.size() << " problems";
    ASSERT_GT(read_ahead.size(), k);
    dialogue::ReadProblem(console);
    EXPECT_EQ(read_ahead[k],
              (Problem{dialogue::LeftPoint, dialogue::RightPoint, dialogue::Sections}))
        << "problem " << k;
  }
  EXPECT_GT(held_back, 0u);
  EXPECT_EQ(read_ahead, expected);
  console.Close();
}

} // namespace
