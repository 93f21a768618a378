// The area evaluated several sections at a time against the plain loop of
// Real operations: the same bits, and the same runtime error at the same
// operation, on random problems of every kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "area/trapezoid.h"
#include "area/trapezoid_lanes.h"
#include "area/trapezoid_steps.h"
#include "real/real.h"

#include "real_text.h"

namespace area {

// The kernels by name in the tests' output.
void PrintTo(LaneKernel kernel, std::ostream* out) {
  *out << (kernel == LaneKernel::kEight  ? "eight lanes"
           : kernel == LaneKernel::kFour ? "four lanes"
           : kernel == LaneKernel::kTwo  ? "two lanes"
                                         : "the plain loop");
}

} // namespace area

namespace {

// Where the operations made outside the area stand; none of them overflows.
constexpr report::Location kAnywhere{0, 0};

using real::Real;

using AreaFunction = area::Area (*)(Real, Real, std::uint16_t);

// An area as a failure shows it: the value, or where it overflowed.
std::string Outcome(const area::Area& area) {
  if (!area.overflow) return Text(area.value);
  char at[32];
  std::snprintf(at, sizeof at, "overflow at %04X:%04X", static_cast<unsigned>(area.at.segment),
                static_cast<unsigned>(area.at.offset));
  return at;
}

// Whether the area by `area`, or the report of its overflow, is the plain
// loop's; a failure names the problem.
bool SameAsThePlainLoop(AreaFunction area, Real left, Real right, std::uint16_t sections) {
  const area::Area expected = area::TrapezoidAreaReference(left, right, sections);
  const area::Area got = area(left, right, sections);
  if (Outcome(got) == Outcome(expected) && (got.overflow || Identical(got.value, expected.value)))
    return true;
  ADD_FAILURE() << Text(left) << " .. " << Text(right) << ", " << sections << " sections: got "
                << Outcome(got) << ", plain loop " << Outcome(expected);
  return false;
}

// Random problems of the kinds that take different ways through the lanes.
class Problems {
 public:
  explicit Problems(std::uint64_t seed) : random_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  int Between(int low, int high) {
    return low + static_cast<int>(Below(std::uint64_t(high - low + 1)));
  }

  std::uint64_t Significand() {
    const std::uint64_t top = real::kSignificandTop;
    if (Below(4) == 0) { // a few bits: exact products and sums, ties
      std::uint64_t m = top;
      for (std::uint64_t k = Below(5); k > 0; --k) m |= std::uint64_t{1} << Below(39);
      return m;
    }
    return top | (random_() & (top - 1));
  }

  // A Real of binary exponent low..high (value in [2^e, 2^(e+1))).
  Real Make(int low, int high, bool negative) {
    const int e = Between(low, high) + real::kExponentBias;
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
      if (m < 2 * real::kSignificandTop)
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

bool Negative(Real x) { return x.exponent != 0 && x.negative; }

Real Magnitude(Real x) {
  x.negative = false;
  return x;
}

using area::LaneKernel;

// The area with the sum of its sections by one kernel, whichever the
// processor would choose.
template <LaneKernel kKernel> area::Area AreaBy(Real left, Real right, std::uint16_t sections) {
  return area::TrapezoidAreaBy(kKernel, left, right, sections);
}

// Every width of the lanes, each held against the plain loop; a width this
// processor does not run is skipped.
class TrapezoidLanes : public testing::TestWithParam<LaneKernel> {
 protected:
  void SetUp() override {
    if (!area::LaneKernelRuns(GetParam()))
      GTEST_SKIP() << "these lanes do not run on this processor";
  }
  static AreaFunction Area() {
    return GetParam() == LaneKernel::kEight  ? AreaBy<LaneKernel::kEight>
           : GetParam() == LaneKernel::kFour ? AreaBy<LaneKernel::kFour>
                                             : AreaBy<LaneKernel::kTwo>;
  }
  static int Lanes() { return area::LaneCount(GetParam()); }
  static bool BlockTerms(Real left, Real h, std::uint16_t first, double terms[]) {
    return area::LanesBlockTerms(GetParam(), left, h, first, terms);
  }

  // The first section of `left` and `h`, where the double sum of its two
  // curve values lies on a tie of the 40-bit rounding and the exact sum does
  // not: its mean height, and the area of `sections` sections, against the
  // Real operations. Counted in `below` or `above` by where the double sum
  // lies beside the exact one; nothing where it is on no such tie.
  static void FirstSectionOnATie(Real left, Real h, std::uint16_t sections, int& below,
                                 int& above) {
    const Real x_right = area::Add(h, left, kAnywhere);
    const double y_left = real::ToDouble(area::steps::Integrand(left));
    const double y_right = real::ToDouble(area::steps::Integrand(x_right));
    const double larger = std::max(y_left, y_right), smaller = std::min(y_left, y_right);
    const double s = larger + smaller;
    const double error = smaller - (s - larger);
    std::uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    if ((bits & 0x1FFF) != 0x1000 || error == 0) return;
    ++(error > 0 ? below : above);
    double terms[8];
    ASSERT_TRUE(BlockTerms(left, h, 1, terms));
    const Real expected = area::steps::SectionTerm(1, h, left);
    EXPECT_EQ(terms[0], real::ToDouble(expected))
        << "left " << Text(left) << ", h " << Text(h) << ": the double sum " << std::hexfloat << s
        << (error > 0 ? " below" : " above") << " the exact one";
    const Real right =
        area::Add(area::Mul(real::RealFromWhole(sections), h, kAnywhere), left, kAnywhere);
    if (!Identical(area::steps::Step(left, right, sections), h)) return; // the width moved h
    SameAsThePlainLoop(Area(), left, right, sections);
  }
};

INSTANTIATE_TEST_SUITE_P(EveryWidth, TrapezoidLanes,
                         testing::Values(LaneKernel::kTwo, LaneKernel::kFour, LaneKernel::kEight),
                         [](const testing::TestParamInfo<LaneKernel>& info) {
                           return info.param == LaneKernel::kEight  ? "Eight"
                                  : info.param == LaneKernel::kFour ? "Four"
                                                                    : "Two";
                         });

// The choice made at run time is one of the kernels that run, and the area
// by it is the plain loop's.
TEST(TrapezoidLaneChoice, TheChosenKernelRuns) {
  const LaneKernel chosen = area::ChosenLaneKernel();
  EXPECT_TRUE(area::LaneKernelRuns(chosen));
  if (area::LaneKernelRuns(LaneKernel::kEight)) {
    EXPECT_EQ(chosen, LaneKernel::kEight);
  }
  const Real left = real::RealFromWhole(0);
  const Real right = real::RealFromWhole(1);
  EXPECT_TRUE(Identical(area::TrapezoidArea(left, right, 1000).value,
                        area::TrapezoidAreaReference(left, right, 1000).value));
}

TEST_P(TrapezoidLanes, SameAreaAsThePlainLoopOnRandomProblems) {
  Problems problems(31337);
  const Real may_overflow = real::RealFromDouble(0x1p40);
  int failures = 0;
  for (int k = 0; k < 500 && failures < 10; ++k) {
    const Problems::Problem p = problems.Next();
    // Far from the limit no area may overflow.
    if (Magnitude(p.left) < may_overflow && Magnitude(p.right) < may_overflow) {
      EXPECT_FALSE(area::TrapezoidAreaReference(p.left, p.right, p.sections).overflow)
          << Text(p.left) << " .. " << Text(p.right) << ", " << p.sections << " sections";
    }
    if (!SameAsThePlainLoop(Area(), p.left, p.right, p.sections)) ++failures;
  }
}

// Every mean height the lanes form, held against the Real operations one by
// one: a wrong last bit in a term rarely reaches the sum, far larger, so the
// terms are compared themselves.
TEST_P(TrapezoidLanes, SameMeanHeightsAsTheRealOperations) {
  Problems problems(2718);
  std::mt19937_64 random(1);
  int failures = 0;
  for (int k = 0; k < 400 && failures < 10; ++k) {
    const Problems::Problem p = problems.Next();
    if (p.sections < Lanes()) continue;
    const real::Rounded width = real::RoundedSub(p.right, p.left);
    if (width.overflow) continue;
    const Real h = area::Div(width.value, real::RealFromWhole(p.sections), kAnywhere);
    // Every block of a short loop, a sample of a long one and its ends.
    const int last_first = p.sections - (Lanes() - 1);
    const bool all = last_first <= 4000;
    for (int b = 0; b < (all ? last_first : 2000) && failures < 10; ++b) {
      const int first =
          all      ? b + 1
          : b == 0 ? 1
          : b == 1 ? last_first
                   : 1 + static_cast<int>(random() % static_cast<std::uint64_t>(last_first));
      double terms[8];
      if (!BlockTerms(p.left, h, static_cast<std::uint16_t>(first), terms)) continue;
      for (int j = 0; j < Lanes(); ++j) {
        const auto i = static_cast<std::uint16_t>(first + j);
        const Real expected = area::steps::SectionTerm(i, h, p.left);
        if (terms[j] == real::ToDouble(expected)) continue;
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
TEST_P(TrapezoidLanes, SameAtEveryCountNearTheBlockEdges) {
  struct Interval {
    double left;
    double right;
  };
  const Interval intervals[] = {
      {0, 1}, {-1, 1}, {1000, 1001}, {-0x1.8p-100, 3}, {-0x1p-128, 0x1p-3},
  };
  std::vector<int> counts;
  for (int n = 1; n <= 160; ++n) counts.push_back(n);
  for (int n = 65500; n <= 65535; ++n) counts.push_back(n);
  int failures = 0;
  for (const Interval& c : intervals) {
    const Real left = real::RealFromDouble(c.left);
    const Real right = real::RealFromDouble(c.right);
    for (const int count : counts) {
      if (failures >= 10) return;
      const auto n = static_cast<std::uint16_t>(count);
      const Real expected = area::TrapezoidAreaReference(left, right, n).value;
      const Real got = Area()(left, right, n).value;
      const std::string what = Text(left) + " .. " + Text(right) + ", " + std::to_string(n);
      if (!Identical(got, expected)) {
        ++failures;
        ADD_FAILURE() << what << " sections: got " << Text(got) << ", plain loop "
                      << Text(expected);
      }
      if (n > 160) continue; // the long loops' blocks are sampled elsewhere
      const Real h = area::steps::Step(left, right, n);
      for (int first = 1; first + Lanes() - 1 <= n; ++first) {
        double terms[8];
        ASSERT_TRUE(BlockTerms(left, h, static_cast<std::uint16_t>(first), terms)) << what;
        for (int j = 0; j < Lanes(); ++j) {
          const auto i = static_cast<std::uint16_t>(first + j);
          const Real term = area::steps::SectionTerm(i, h, left);
          if (terms[j] == real::ToDouble(term)) continue;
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
TEST_P(TrapezoidLanes, SquaresRoundedToATieFromBelowAndAbove) {
  std::mt19937_64 random(5);
  const std::uint16_t n = 65535;
  int below = 0, above = 0;
  for (int attempt = 0; attempt < 20 && (below < 3 || above < 3); ++attempt) {
    const Real right{real::kSignificandTop | (random() & (real::kSignificandTop - 1)),
                     real::kExponentBias + 2, false};
    const Real h = area::Div(right, real::RealFromWhole(n), kAnywhere);
    for (std::uint16_t i = 8192; i < n - 7; ++i) {
      const double x = real::ToDouble(area::Mul(real::RealFromWhole(i), h, kAnywhere));
      const double p = x * x;
      const double e = std::fma(x, x, -p);
      std::uint64_t bits;
      std::memcpy(&bits, &p, sizeof bits);
      if ((bits & 0x1FFF) != 0x1000 || e == 0) continue;
      ++(e < 0 ? below : above);
      double terms[8];
      ASSERT_TRUE(BlockTerms(Real{}, h, i, terms));
      const Real expected = area::steps::SectionTerm(i, h, Real{});
      EXPECT_EQ(terms[0], real::ToDouble(expected))
          << "h " << Text(h) << ", section " << i << ", square " << std::hexfloat << p
          << (e < 0 ? " above" : " below") << " the exact one";
    }
  }
  EXPECT_GE(below, 3);
  EXPECT_GE(above, 3);
}

// The edge of the lanes' range: left points, abscissae and last steps n * h
// near 2^60 (below which no block checks its abscissae), 2^62 (from which an
// abscissa or i * h leaves the lanes to the Real operations) and 2^63 (from
// about which squares and sums of curve values overflow), on either side of
// each and of either sign. The area, or the report of its overflow, is the
// plain loop's.
TEST_P(TrapezoidLanes, SameAtTheEdgeOfTheirRange) {
  // The largest Real below 2^e, and 2^e itself.
  const auto below = [](int e) { return std::ldexp(1.0 - 0x1p-40, e); };
  const double edges[] = {below(60), 0x1p60, below(62), 0x1p62, below(63), 0x1p63};
  std::vector<double> lefts = {0.0};
  for (const double e : edges) {
    lefts.push_back(e);
    lefts.push_back(-e);
  }
  // Counts for the stretches of several blocks, one block and the rest.
  const std::uint16_t counts[] = {4, 37, 65535};
  int failures = 0;
  for (const double l : lefts) {
    for (const double width : edges) {
      for (const std::uint16_t n : counts) {
        if (failures >= 10) return;
        const Real left = real::RealFromDouble(l);
        const real::Rounded right = real::RoundedAdd(left, real::RealFromDouble(width));
        if (right.overflow || !(left < right.value)) continue;
        if (!SameAsThePlainLoop(Area(), left, right.value, n)) ++failures;
      }
    }
  }
}

// Random problems concentrated at the same edge.
TEST_P(TrapezoidLanes, SameOnRandomProblemsAtTheEdgeOfTheirRange) {
  Problems problems(60626);
  int failures = 0;
  for (int k = 0; k < 300 && failures < 10; ++k) {
    const bool negative = problems.Below(2) == 0;
    const Real left = problems.Below(8) == 0 ? Real{} : problems.Make(57, 63, negative);
    // The last step n * h near the edge; an interval across zero now and then.
    Real width = problems.Make(57, 63, false);
    if (negative && problems.Below(4) == 0) width = area::Add(Magnitude(left), width, kAnywhere);
    const real::Rounded right = real::RoundedAdd(left, width);
    if (right.overflow || !(left < right.value)) continue;
    std::uint16_t n = 65535;
    switch (problems.Below(3)) {
    case 0:
      n = static_cast<std::uint16_t>(problems.Between(4, 40));
      break;
    case 1:
      n = static_cast<std::uint16_t>(problems.Between(4, 65535));
      break;
    default:
      break;
    }
    if (!SameAsThePlainLoop(Area(), left, right.value, n)) ++failures;
  }
}

// With a negative left point the lanes add the two curve values of a section
// in either order. Where one is more than 2^13 times the other the double
// sum is inexact, and it may land on a tie of the 40-bit rounding from below
// or from above: the first section of left = -(1 +- d), h near 1.8e6 (curve
// values near 2 and 3.2e12), and of left = -(h + 1 +- d) (the same values,
// the larger one first). Its mean height, and the area of four sections,
// are the Real operations'.
TEST_P(TrapezoidLanes, NegativeLeftCurveSumsOnATie) {
  std::mt19937_64 random(1913);
  int below = 0, above = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // h near 1.707 * 2^20: its curve value lies in [2^41, 2^42), whose
    // 40-bit unit is 4; a curve value near 2 is half of that unit.
    const Real h{real::kSignificandTop | 0x5A827999FCull | (random() & 0x3FFFFFFFull),
                 real::kExponentBias + 20, false};
    // d below 2^-13, so that the double sum rounds to the tie; beside h the
    // left point keeps only multiples of 2^-19.
    const bool larger_first = attempt % 4 >= 2;
    const double d =
        larger_first ? std::ldexp(1.0 + static_cast<double>(random() % 60), -19)
                     : std::ldexp(1.0 + static_cast<double>(random() % 1000), -24 - attempt % 8);
    const double near_one = attempt % 2 == 0 ? 1.0 + d : 1.0 - d;
    const Real left = larger_first ? area::Sub(real::RealFromDouble(-near_one), h, kAnywhere)
                                   : real::RealFromDouble(-near_one);
    FirstSectionOnATie(left, h, 4, below, above);
  }
  EXPECT_GE(below, 5);
  EXPECT_GE(above, 5);
}

// With a left point that is not negative the lanes add a section's two
// curve values as an ordered two-sum, the right end's (the larger) first.
// The first section of left = 1 +- d, h near 1.707 * 2^20: curve values near
// 2 and in [2^41, 2^42), whose 40-bit unit is 4, so that the double sum
// lands on a tie from below (only the order of the two-sum sees that the
// exact sum is under it) or from above. Its mean height, and the area of a
// block of sections, are the plain loop's.
TEST_P(TrapezoidLanes, CurveSumsOnATieFromAPositiveLeft) {
  std::mt19937_64 random(4099);
  int below = 0, above = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const Real h{real::kSignificandTop | 0x5A827999FCull | (random() & 0x3FFFFFFFull),
                 real::kExponentBias + 20, false};
    // 2d below 2^-12, half a double unit at 2^41: the double sum rounds to
    // the tie.
    const double d = std::ldexp(1.0 + static_cast<double>(random() % 1000), -24 - attempt % 8);
    const Real left = real::RealFromDouble(attempt % 2 == 0 ? 1.0 + d : 1.0 - d);
    FirstSectionOnATie(left, h, static_cast<std::uint16_t>(Lanes()), below, above);
  }
  EXPECT_GE(below, 5);
  EXPECT_GE(above, 5);
}

// Rounding to nearest, the lanes take for exact, unchecked for ties, the
// sums of two Reals whose binary exponents differ by at most 12 and 1 + s
// for s of binary exponent -13 to 52. Sums just outside, inexact and with a
// double sum on a tie, which a rule one exponent too wide would miss: the
// first section's mean height against the Real operations, for a right end
// h + left of exponents -13 and 0 (carried to 2), a square of exponent -14
// plus 1, and two curve values of exponents 0 and 13 (carried to 2^14).
TEST_P(TrapezoidLanes, SumsOnATieJustOutsideTheExactOnes) {
  std::mt19937_64 random(6007);
  // A Real in [2^e, 2^(e+1)), or in [2^(e+1) - 2^(e+1-d), 2^(e+1)) with d.
  const auto make = [&](int e, int top_ones = 0) {
    std::uint64_t m = real::kSignificandTop | (random() & (real::kSignificandTop - 1));
    if (top_ones > 0) m |= (real::kSignificandTop - 1) & ~((real::kSignificandTop - 1) >> top_ones);
    return Real{m, static_cast<std::uint8_t>(real::kExponentBias + e), false};
  };
  // Each double operation rounded to a double, also where the processor
  // computes in more bits (the x87 unit of i686).
  const auto as_double = [](double x) {
    volatile double d = x;
    return static_cast<double>(d);
  };
  const auto on_a_tie = [](double s) {
    std::uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    return (bits & 0x1FFF) == 0x1000;
  };
  struct Kind {
    const char* what;
    int found = 0;
  };
  Kind kinds[] = {{"h + left"}, {"1 + square"}, {"two curve values"}};
  for (int attempt = 0; attempt < 400000; ++attempt) {
    Kind& kind = kinds[attempt % 3];
    if (kind.found >= 3) continue;
    Real left{}, h{};
    bool inexact_tie = false;
    if (&kind == &kinds[0]) {
      left = make(0, 12); // within 2^-12 below 2
      h = make(-13);
      const double l = real::ToDouble(left), x = real::ToDouble(h);
      const double s = as_double(x + l);
      inexact_tie = on_a_tie(s) && as_double(s - l) != x;
    } else if (&kind == &kinds[1]) {
      h = make(-7);
      const double square = real::ToDouble(area::Mul(h, h, kAnywhere));
      const double y = as_double(1.0 + square);
      inexact_tie = square < 0x1p-13 && on_a_tie(y) && as_double(y - 1.0) != square;
    } else {
      left = make(-7);
      left.negative = true;
      h = area::Sub(make(6, 14), left, kAnywhere); // right end within 2^-7 below 128
      const double y_left = real::ToDouble(area::steps::Integrand(left));
      const double y_right = real::ToDouble(area::steps::Integrand(area::Add(h, left, kAnywhere)));
      const double s = as_double(y_left + y_right);
      inexact_tie = on_a_tie(s) && as_double(y_left - as_double(s - y_right)) != 0;
    }
    if (!inexact_tie) continue;
    ++kind.found;
    double terms[8];
    ASSERT_TRUE(BlockTerms(left, h, 1, terms)) << kind.what;
    const Real expected = area::steps::SectionTerm(1, h, left);
    EXPECT_EQ(terms[0], real::ToDouble(expected))
        << kind.what << ": left " << Text(left) << ", h " << Text(h);
  }
  for (const Kind& kind : kinds) EXPECT_GE(kind.found, 3) << kind.what;
}

// Overflows met inside the lanes' stretch of the loop end at the same
// operation as in the plain loop.
TEST_P(TrapezoidLanes, OverflowInTheMiddleOfTheLoop) {
  struct Overflow {
    double left;
    double right;
    std::uint16_t sections;
    const char* outcome;
  };
  const Overflow cases[] = {
      // x * x reaches 2^127 in the first section; i * h beyond 2^62 or not.
      {0, 0x1p66, 8, "overflow at 0002:0060"},
      {0x1.8p+63, 0x1.9p+63, 65535, "overflow at 0002:0060"},
      // Two curve values reach 2^127 in the first section.
      {0x1.1p+63, 0x1.2p+63, 65535, "overflow at 0002:0040"},
      // Curve values near 2^111: the running sum passes 2^127 late in the
      // loop, or it stays below and the area overflows.
      {0x1.8p55, 0x1.9p55, 65535, "overflow at 0002:0050"},
      {0x1.6p55, 0x1.7p55, 65535, "overflow at 0002:0058"},
  };
  for (const Overflow& c : cases) {
    const Real left = real::RealFromDouble(c.left);
    const Real right = real::RealFromDouble(c.right);
    EXPECT_EQ(Outcome(area::TrapezoidAreaReference(left, right, c.sections)), c.outcome);
    EXPECT_EQ(Outcome(Area()(left, right, c.sections)), c.outcome);
  }
}

// Every kernel that runs here (the plain loop among them) against the plain
// loop's definition, over a large random sweep of every regime: everyday,
// tiny (abscissae and squares that underflow), huge (squares, sums and the
// area that overflow, each at its operation), intervals across zero and
// far from it, counts from 1 to 65535 (most of them small: a count drawn
// from a logarithmic scale, and 65535 now and then). Rounding toward zero
// changes about six problems in ten where it is not in force, so a kernel
// computing without it fails here at once. TRAPEZOID_LANE_SWEEP sets the
// number of problems (by default fewer under the sanitizers, whose plain
// loop is slow).
int SweepProblems() {
  if (const char* size = std::getenv("TRAPEZOID_LANE_SWEEP"))
    return static_cast<int>(std::strtol(size, nullptr, 10));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 400;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return 400;
#endif
#endif
  return 4000;
}

TEST(TrapezoidLaneSweep, EveryKernelGivesThePlainLoopsBitsInEveryRegime) {
  std::vector<LaneKernel> kernels;
  for (const LaneKernel k :
       {LaneKernel::kPlain, LaneKernel::kTwo, LaneKernel::kFour, LaneKernel::kEight})
    if (area::LaneKernelRuns(k)) kernels.push_back(k);
  Problems problems(20260601);
  std::mt19937_64 random(77);
  const int count = SweepProblems();
  int failures = 0, overflows = 0, large = 0, tiny = 0, across = 0;
  for (int k = 0; k < count && failures < 10; ++k) {
    Problems::Problem p = problems.Next();
    // Counts on a logarithmic scale: 1..65535, mostly small.
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 17));
    p.sections = static_cast<std::uint16_t>(std::clamp(
        scale + static_cast<double>(random() % static_cast<std::uint64_t>(scale)), 1.0, 65535.0));
    if (random() % 20 == 0) p.sections = 65535;
    const area::Area expected = area::TrapezoidAreaReference(p.left, p.right, p.sections);
    overflows += expected.overflow ? 1 : 0;
    large += p.sections >= 4096 ? 1 : 0;
    tiny += p.left.exponent < real::kExponentBias - 50 ? 1 : 0;
    across += Negative(p.left) && !Negative(p.right) ? 1 : 0;
    for (const LaneKernel kernel : kernels) {
      const area::Area got = area::TrapezoidAreaBy(kernel, p.left, p.right, p.sections);
      if (Outcome(got) == Outcome(expected) &&
          (got.overflow || Identical(got.value, expected.value)))
        continue;
      ++failures;
      ADD_FAILURE() << testing::PrintToString(kernel) << ": " << Text(p.left) << " .. "
                    << Text(p.right) << ", " << p.sections << " sections: got " << Outcome(got)
                    << ", plain loop " << Outcome(expected);
    }
  }
  // Every regime is met, so that the sweep keeps its reach.
  EXPECT_GE(overflows, count / 40);
  EXPECT_GE(large, count / 10);
  EXPECT_GE(tiny, count / 40);
  EXPECT_GE(across, count / 40);
}

#if !defined(__EMSCRIPTEN__)
// The rounding mode a thread had before an area is the one it has after it,
// whatever the kernel and also where the area overflowed (the kernel is
// left by an exception then); and the area's bits do not depend on it.
// On x86 the whole SSE control register is compared (its flags apart).
struct ModeSeen {
  int rounding;
#if defined(__x86_64__) || defined(__i386__)
  unsigned control;
#endif
};

#if defined(__x86_64__) || defined(__i386__)
// (A 32-bit build may run where there is no SSE register: then 0.)
__attribute__((target("sse"))) unsigned SseControl() {
  return __builtin_cpu_supports("sse") ? _mm_getcsr() & ~0x3Fu : 0;
}
#endif

ModeSeen CurrentModes() {
#if defined(__x86_64__) || defined(__i386__)
  return {std::fegetround(), SseControl()};
#else
  return {std::fegetround()};
#endif
}

bool operator==(const ModeSeen& a, const ModeSeen& b) {
#if defined(__x86_64__) || defined(__i386__)
  return a.rounding == b.rounding && a.control == b.control;
#else
  return a.rounding == b.rounding;
#endif
}

// Problems of every kind, overflows among them, and their areas by the
// plain loop under rounding to nearest.
struct Expected {
  Problems::Problem problem;
  area::Area area;
};

std::vector<Expected> ProblemsWithAreas(int count) {
  Problems problems(4242);
  std::vector<Expected> all;
  for (int k = 0; k < count; ++k) {
    Problems::Problem p = problems.Next();
    p.sections = static_cast<std::uint16_t>(1 + problems.Below(k % 8 == 0 ? 65535 : 3000));
    all.push_back({p, area::TrapezoidAreaReference(p.left, p.right, p.sections)});
  }
  return all;
}

// The areas of `all` by each kernel that runs, in the caller's rounding
// mode `mode`: the number of wrong areas and of changed modes.
struct Faults {
  int areas = 0;
  int modes = 0;
  int overflows = 0;
};

Faults AreasInMode(const std::vector<Expected>& all, int mode) {
  Faults faults;
  const int previous = std::fegetround();
  if (std::fesetround(mode) != 0) return faults; // a mode this system lacks
  const ModeSeen before = CurrentModes();
  for (const Expected& e : all) {
    for (const LaneKernel kernel :
         {LaneKernel::kPlain, LaneKernel::kTwo, LaneKernel::kFour, LaneKernel::kEight}) {
      if (!area::LaneKernelRuns(kernel)) continue;
      const Problems::Problem& p = e.problem;
      const area::Area got = area::TrapezoidAreaBy(kernel, p.left, p.right, p.sections);
      if (Outcome(got) != Outcome(e.area) || (!got.overflow && !Identical(got.value, e.area.value)))
        ++faults.areas;
      if (!(CurrentModes() == before)) ++faults.modes;
      faults.overflows += got.overflow ? 1 : 0;
    }
    const area::Area chosen =
        area::TrapezoidArea(e.problem.left, e.problem.right, e.problem.sections);
    if (Outcome(chosen) != Outcome(e.area)) ++faults.areas;
    if (!(CurrentModes() == before)) ++faults.modes;
  }
  std::fesetround(previous);
  return faults;
}

TEST(TrapezoidLaneModes, TheCallersRoundingModeIsKeptAndChangesNoArea) {
  const std::vector<Expected> all = ProblemsWithAreas(150);
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    const Faults faults = AreasInMode(all, mode);
    EXPECT_EQ(faults.areas, 0) << "mode " << mode;
    EXPECT_EQ(faults.modes, 0) << "mode " << mode;
  }
  EXPECT_GT(AreasInMode(all, FE_TONEAREST).overflows, 0);
}

// The batch's workers compute areas side by side, each thread with its own
// mode register: the same areas on every thread, each thread's mode kept.
TEST(TrapezoidLaneModes, SideBySideOnSeveralThreads) {
  const std::vector<Expected> all = ProblemsWithAreas(60);
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  Faults faults[8];
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back(
        [&all, &faults, &modes, t] { faults[t] = AreasInMode(all, modes[t % 4]); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(faults[t].areas, 0) << "thread " << t;
    EXPECT_EQ(faults[t].modes, 0) << "thread " << t;
  }
}
#endif

} // namespace
