// Every operation of the area whose overflow can be the first one, provoked
// by one problem through the built program: the report stands behind the
// area's label, names its operation, and the exit code is 205. Each such
// location is reached by the plain loop (fewer than four sections) and,
// where a problem can take it there, by the lanes (four or more sections and
// a last step n * h below 2^62), both from a left point that is not negative
// and from a negative one.
//
// The operations that never overflow first, and why:
//   0002:0018  (right - left) / n: n >= 1, so the quotient is at most the
//              width, which is a Real (0002:0010 came first otherwise).
//   0002:0020  i * h: it passes the width only by rounding, with i = n; for
//              n <= 2 the products are exact (h * 1, and h * 2 = the width),
//              and for n >= 3 the first two right ends lie h >= 2^127 / n
//              apart, so one of them is at least 2^110 and its square
//              overflows (0002:0060) before i reaches n.
//   0002:0030  (i - 1) * h: the same product as i * h one section before,
//              and 0 * h = 0 for the first section.
//   0002:0038  (i - 1) * h + left: the same sum as the right end one section
//              before, and exactly left for the first section.
//   0002:0048  the sum of two heights / 2: halving never grows a value.
//   0002:0068  x * x + 1: x * x is a Real, and 1 lies below its working
//              field from 2^48 on, so the sum is x * x itself wherever that
//              is near the limit.

#include <string>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

struct Overflow {
  const char* left;
  const char* right;
  const char* sections;
  const char* at; // the report's location
};

TEST(AreaOverflow, EachFirstLocationThroughTheLoopAndTheLanes) {
  // The largest Real, 2^127 - 2^87, and 2^86: half its last unit.
  const char* const largest = "170141183460314489226776631181521715200";
  const Overflow cases[] = {
      // The width: 10^38 - (-10^38).
      {"-1e38", "1e38", "1", "0002:0010"},
      {"-1e38", "1e38", "65535", "0002:0010"},
      // h + 2^86 with h the largest Real: a tie, rounded up to 2^127. The
      // lanes cannot meet it: beside a left point this large the width is
      // at least 2^87, far beyond 2^62.
      {"77371252455336267181195264", largest, "1", "0002:0028"},
      // The square of an abscissa: 2^64 squared; abscissae from 1.3e19 on,
      // in the lanes' stretch that checks its abscissae, either sign.
      {"0", "18446744073709551616", "1", "0002:0060"},
      {"1.4e19", "1.5e19", "65535", "0002:0060"},
      {"-1.4e19", "-1.3e19", "65535", "0002:0060"},
      // The sum of a section's two curve values, each below 2^127.
      {"1e19", "1.1e19", "1", "0002:0040"},
      {"-1.1e19", "-1e19", "3", "0002:0040"},
      {"1e19", "1.0001e19", "65535", "0002:0040"},
      // The running sum: three mean heights near 8.3e37, or 65535 near
      // 2^111 (the lanes' own sum hands the overflowing term on).
      {"9.0e18", "9.2e18", "3", "0002:0050"},
      {"5.4e16", "5.63e16", "65535", "0002:0050"},
      // The area: sum * h.
      {"0", "7e12", "1", "0002:0058"},
      {"0", "8e12", "65535", "0002:0058"},
      {"-8e12", "0", "65535", "0002:0058"},
  };
  for (const Overflow& c : cases) {
    const std::string input =
        std::string(c.left) + "\n" + c.right + "\n" + c.sections + "\n0\n1\n0\n";
    const Outcome o = RunProgram(input);
    const std::string report = "205 at " + std::string(c.at);
    EXPECT_EQ(o.exit_code, 205) << input << Describe(o);
    EXPECT_EQ(o.out, kProblem + kArea + Report(report.c_str())) << input << Describe(o);
  }
}

} // namespace
