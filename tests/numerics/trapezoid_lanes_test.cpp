// The area evaluated several sections at a time against the plain loop of
// Real operations: the same bits, and the same runtime error at the same
// operation, on random problems of every kind.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numerics/real.h"
#include "numerics/trapezoid.h"
#include "numerics/trapezoid_lanes.h"
#include "numerics/trapezoid_steps.h"

#include "real_text.h"

namespace {

// Where the operations made outside the area stand; none of them overflows.
constexpr report::Location kAnywhere{0, 0};

using numerics::Real;

using AreaFunction = Real (*)(Real, Real, std::uint16_t);

#if !defined(_WIN32) // the overflow test ends a forked child (below)
// The outcome of one area in a child process, for problems that may end the
// program: the area as text, or what the program wrote before it ended.
std::string Outcome(AreaFunction area, Real left, Real right, std::uint16_t sections) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], 1);
    const std::string text = Text(area(left, right, sections));
    ::write(1, text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out + " (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
}
#endif

// Random problems of the kinds that take different ways through the lanes.
class Problems {
 public:
  explicit Problems(std::uint64_t seed) : random_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  int Between(int low, int high) {
    return low + static_cast<int>(Below(std::uint64_t(high - low + 1)));
  }

  std::uint64_t Significand() {
    const std::uint64_t top = numerics::kSignificandTop;
    if (Below(4) == 0) { // a few bits: exact products and sums, ties
      std::uint64_t m = top;
      for (std::uint64_t k = Below(5); k > 0; --k) m |= std::uint64_t{1} << Below(39);
      return m;
    }
    return top | (random_() & (top - 1));
  }

  // A Real of binary exponent low..high (value in [2^e, 2^(e+1))).
  Real Make(int low, int high, bool negative) {
    const int e = Between(low, high) + numerics::kExponentBias;
    return Real{Significand(), static_cast<std::uint8_t>(e), negative};
  }

  struct Problem {
    Real left;
    Real right;
    std::uint16_t sections;
  };

  Problem Next() {
    Problem p{};
    const bool negative = Below(2) == 0;
    switch (Below(8)) {
    case 0: // anywhere
      p.left = Make(-70, 70, negative);
      p.right = Make(-70, 70, Below(2) == 0);
      break;
    case 1: // everyday magnitudes
      p.left = Make(-8, 12, negative);
      p.right = Make(-8, 12, Below(2) == 0);
      break;
    case 2: // across zero
      p.left = Make(-30, 30, true);
      p.right = Make(-30, 30, false);
      break;
    case 3: { // a point far from the width: the abscissae's sums drop bits
      p.left = Make(-40, 40, negative);
      p.right = p.left;
      const std::uint64_t m = p.left.significand + 1 + Below(1u << Below(30));
      if (m < 2 * numerics::kSignificandTop)
        p.right.significand = m;
      else
        ++p.right.exponent;
      break;
    }
    case 4: // curve values near the upper limit: squares and sums overflow
      p.left = Make(55, 64, negative);
      p.right = Make(55, 64, Below(2) == 0);
      break;
    case 5: // near the lower limit: squares and abscissae become 0
      p.left = Make(-75, -55, negative);
      p.right = Make(-75, -55, Below(2) == 0);
      break;
    case 6: // a width near the upper limit
      p.left = Make(120, 126, true);
      p.right = Make(120, 126, false);
      break;
    default: // everyday magnitudes again
      p.left = Make(-8, 12, negative);
      p.right = Make(-8, 12, Below(2) == 0);
      break;
    }
    // Mostly in ascending order, as the dialogue passes them.
    if (p.right < p.left && Below(16) != 0) std::swap(p.left, p.right);
    switch (Below(6)) {
    case 0:
      p.sections = static_cast<std::uint16_t>(Between(1, 9));
      break;
    case 1:
      p.sections = 65535;
      break;
    case 2:
      p.sections = static_cast<std::uint16_t>(4 * Between(2, 4000) + Between(-1, 1));
      break;
    case 3:
      p.sections = static_cast<std::uint16_t>(Between(10, 100));
      break;
    default:
      p.sections = static_cast<std::uint16_t>(Between(1, 65535));
      break;
    }
    return p;
  }

 private:
  std::mt19937_64 random_;
};

Real Magnitude(Real x) {
  x.negative = false;
  return x;
}

TEST(TrapezoidLanes, SameAreaAsThePlainLoopOnRandomProblems) {
  // Without lanes both sides are the plain loop: nothing would be compared.
  if (!numerics::LanesSupported()) GTEST_SKIP() << "no lanes on this processor";
  Problems problems(31337);
  const Real may_overflow = numerics::RealFromDouble(0x1p40);
  int failures = 0;
  for (int k = 0; k < 500 && failures < 10; ++k) {
    const Problems::Problem p = problems.Next();
    const std::string what =
        Text(p.left) + " .. " + Text(p.right) + ", " + std::to_string(p.sections) + " sections";
    if (Magnitude(p.left) < may_overflow && Magnitude(p.right) < may_overflow) {
      const Real expected = numerics::TrapezoidAreaReference(p.left, p.right, p.sections);
      const Real got = numerics::TrapezoidArea(p.left, p.right, p.sections);
      if (!Identical(got, expected)) {
        ++failures;
        ADD_FAILURE() << what << ": got " << Text(got) << ", plain loop " << Text(expected);
      }
      continue;
    }
#if defined(_WIN32)
    continue; // a child process per problem needs fork: the POSIX builds compare these
#else
    // Both in a child process, as either may end with runtime error 205.
    const std::string expected =
        Outcome(numerics::TrapezoidAreaReference, p.left, p.right, p.sections);
    const std::string got = Outcome(numerics::TrapezoidArea, p.left, p.right, p.sections);
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << what << ": got " << got << ", plain loop " << expected;
    }
#endif
  }
}

// Every mean height the lanes form, held against the Real operations one by
// one: a wrong last bit in a term rarely reaches the sum, far larger, so the
// terms are compared themselves.
TEST(TrapezoidLanes, SameMeanHeightsAsTheRealOperations) {
  if (!numerics::LanesSupported()) GTEST_SKIP() << "no lanes on this processor";
  Problems problems(2718);
  std::mt19937_64 random(1);
  int failures = 0;
  for (int k = 0; k < 400 && failures < 10; ++k) {
    const Problems::Problem p = problems.Next();
    if (p.sections < 4) continue;
    const numerics::Rounded width = numerics::RoundedSub(p.right, p.left);
    if (width.overflow) continue;
    const Real h = numerics::Div(width.value, numerics::RealFromWhole(p.sections), kAnywhere);
    // Every block of a short loop, a sample of a long one and its ends.
    const int last_first = p.sections - 3;
    const bool all = last_first <= 4000;
    for (int b = 0; b < (all ? last_first : 2000) && failures < 10; ++b) {
      const int first =
          all      ? b + 1
          : b == 0 ? 1
          : b == 1 ? last_first
                   : 1 + static_cast<int>(random() % static_cast<std::uint64_t>(last_first));
      double terms[4];
      if (!numerics::LanesBlockTerms(p.left, h, static_cast<std::uint16_t>(first), terms)) continue;
      for (int j = 0; j < 4; ++j) {
        const auto i = static_cast<std::uint16_t>(first + j);
        const Real expected = numerics::steps::SectionTerm(i, h, p.left);
        if (terms[j] == numerics::ToDouble(expected)) continue;
        ++failures;
        ADD_FAILURE() << Text(p.left) << " .. " << Text(p.right) << ", " << p.sections
                      << " sections, section " << i << ": got " << std::hexfloat << terms[j]
                      << ", Real operations " << Text(expected);
      }
    }
  }
}

// Every count near the edges of the lanes' blocks of four and of their
// stretches of several blocks (each curve value serves the section on either
// side of an edge, and the last few sections go the Real way), on intervals
// that take each way through the abscissae: from zero, across zero, far from
// zero, and a left end so small beside the steps that cutting it to their
// working field takes shift counts of 64 and more (which the lanes clamp, as
// processors differ there). The areas, and every block's mean heights,
// against the Real operations.
TEST(TrapezoidLanes, SameAtEveryCountNearTheBlockEdges) {
  if (!numerics::LanesSupported()) GTEST_SKIP() << "no lanes on this processor";
  struct Interval {
    double left;
    double right;
  };
  const Interval intervals[] = {
      {0, 1}, {-1, 1}, {1000, 1001}, {-0x1.8p-100, 3}, {-0x1p-128, 0x1p-3},
  };
  std::vector<int> counts;
  for (int n = 1; n <= 80; ++n) counts.push_back(n);
  for (int n = 65500; n <= 65535; ++n) counts.push_back(n);
  int failures = 0;
  for (const Interval& c : intervals) {
    const Real left = numerics::RealFromDouble(c.left);
    const Real right = numerics::RealFromDouble(c.right);
    for (const int count : counts) {
      if (failures >= 10) return;
      const auto n = static_cast<std::uint16_t>(count);
      const Real expected = numerics::TrapezoidAreaReference(left, right, n);
      const Real got = numerics::TrapezoidArea(left, right, n);
      const std::string what = Text(left) + " .. " + Text(right) + ", " + std::to_string(n);
      if (!Identical(got, expected)) {
        ++failures;
        ADD_FAILURE() << what << " sections: got " << Text(got) << ", plain loop "
                      << Text(expected);
      }
      if (n > 80) continue; // the long loops' blocks are sampled elsewhere
      const Real h = numerics::steps::Step(left, right, n);
      for (int first = 1; first + 3 <= n; ++first) {
        double terms[4];
        ASSERT_TRUE(numerics::LanesBlockTerms(left, h, static_cast<std::uint16_t>(first), terms))
            << what;
        for (int j = 0; j < 4; ++j) {
          const auto i = static_cast<std::uint16_t>(first + j);
          const Real term = numerics::steps::SectionTerm(i, h, left);
          if (terms[j] == numerics::ToDouble(term)) continue;
          ++failures;
          ADD_FAILURE() << what << " sections, section " << i << ": got " << std::hexfloat
                        << terms[j] << ", Real operations " << Text(term);
        }
      }
    }
  }
}

// A double square that lies on a tie of the 40-bit rounding while the exact
// square does not is decided by the sign of the exact error: sections whose
// right ends square to such doubles from below and from above.
TEST(TrapezoidLanes, SquaresRoundedToATieFromBelowAndAbove) {
  if (!numerics::LanesSupported()) GTEST_SKIP() << "no lanes on this processor";
  std::mt19937_64 random(5);
  const std::uint16_t n = 65535;
  int below = 0, above = 0;
  for (int attempt = 0; attempt < 20 && (below < 3 || above < 3); ++attempt) {
    const Real right{numerics::kSignificandTop | (random() & (numerics::kSignificandTop - 1)),
                     numerics::kExponentBias + 2, false};
    const Real h = numerics::Div(right, numerics::RealFromWhole(n), kAnywhere);
    for (std::uint16_t i = 8192; i < n - 3; ++i) {
      const double x = numerics::ToDouble(numerics::Mul(numerics::RealFromWhole(i), h, kAnywhere));
      const double p = x * x;
      const double e = std::fma(x, x, -p);
      std::uint64_t bits;
      std::memcpy(&bits, &p, sizeof bits);
      if ((bits & 0x1FFF) != 0x1000 || e == 0) continue;
      ++(e < 0 ? below : above);
      double terms[4];
      ASSERT_TRUE(numerics::LanesBlockTerms(Real{}, h, i, terms));
      const Real expected = numerics::steps::SectionTerm(i, h, Real{});
      EXPECT_EQ(terms[0], numerics::ToDouble(expected))
          << "h " << Text(h) << ", section " << i << ", square " << std::hexfloat << p
          << (e < 0 ? " above" : " below") << " the exact one";
    }
  }
  EXPECT_GE(below, 3);
  EXPECT_GE(above, 3);
}

#if !defined(_WIN32)
// Overflows met inside the lanes' stretch of the loop end at the same
// operation as in the plain loop.
TEST(TrapezoidLanes, OverflowInTheMiddleOfTheLoop) {
  struct Overflow {
    double left;
    double right;
    std::uint16_t sections;
    const char* report;
  };
  const Overflow cases[] = {
      // x * x reaches 2^127 in the first section; i * h beyond 2^62 or not.
      {0, 0x1p66, 8, "Runtime error 205 at 0002:0060."},
      {0x1.8p+63, 0x1.9p+63, 65535, "Runtime error 205 at 0002:0060."},
      // Two curve values reach 2^127 in the first section.
      {0x1.1p+63, 0x1.2p+63, 65535, "Runtime error 205 at 0002:0040."},
      // Curve values near 2^111: the running sum passes 2^127 late in the
      // loop, or it stays below and the area overflows.
      {0x1.8p55, 0x1.9p55, 65535, "Runtime error 205 at 0002:0050."},
      {0x1.6p55, 0x1.7p55, 65535, "Runtime error 205 at 0002:0058."},
  };
  for (const Overflow& c : cases) {
    const Real left = numerics::RealFromDouble(c.left);
    const Real right = numerics::RealFromDouble(c.right);
    const std::string expected = std::string(c.report) + "\r\n (exit 205)";
    EXPECT_EQ(Outcome(numerics::TrapezoidAreaReference, left, right, c.sections), expected);
    EXPECT_EQ(Outcome(numerics::TrapezoidArea, left, right, c.sections), expected);
  }
}
#endif

} // namespace
