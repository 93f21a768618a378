#pragma once

// The dialogue's transcripts: typed input and the bytes the program must
// write for it through pipes, with its exit code. Run through the built
// program (tests/program) and in this process on an in-memory terminal
// (tests/dialogue).

#include <ostream>
#include <string>
#include <vector>

#include "dialogue_texts.h"

namespace program {

inline const std::string kOpen = "\r\n";
inline const std::string kSwap = "\a Swap value \r\n";
inline std::string Echo(const std::string& left, const std::string& right) {
  return kSwap + " Left Point = " + left + "\r\n Right Point = " + right + "\r\n";
}

struct Transcript {
  const char* name;
  std::string input;
  std::string output;
  int code;
};

// Named by its row, not dumped as bytes.
inline void PrintTo(const Transcript& t, std::ostream* os) { *os << t.name; }

// The transcripts, each named by its row.
inline std::vector<Transcript> DialogueTranscripts() {
  using namespace std::string_literals;
  return {
      // One problem, then a count of 0 ends the run.
      Transcript{"RoadOfOneProblem", "0\n1\n2\n0\n1\n0\n", kProblem + Area("      1.38") + kProblem,
                 0},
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
      Transcript{"WindowsLineEnds", "0\r\n1\r\n1\r\n", kProblem + Area("      1.50") + kEndOfInput,
                 0},

      // End of input where a problem starts is a normal end.
      Transcript{"NoInputAtAll", "", kEndOfInput, 0},
      Transcript{"OnlyBlankLines", "\n \n\n", kEndOfInput, 0},
      Transcript{"EndBetweenProblems", "0\n1\n2\n", kProblem + Area("      1.38") + kEndOfInput, 0},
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
      Transcript{"BadCount", "0\n1\n12.0\n", kProblem + "Runtime error 106 at 0001:0060.\r\n", 106},
      Transcript{"BadNumberAfterAProblem", "0\n1\n1\nE3\n",
                 kProblem + Area("      1.50") + kOpen + kLeft +
                     "Runtime error 106 at 0001:0028.\r\n",
                 106},

      // The area overflows: the report stands behind the label.
      Transcript{"AreaOverflow", "0\n7e12\n1\n",
                 kProblem + kArea + "Runtime error 205 at 0002:0058.\r\n", 205}};
}

} // namespace program
