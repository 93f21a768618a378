// The Real operations held against the exact model, on random operands and
// on tables of chosen cases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exact_model.h"
#include "real/real.h"

#include "real_text.h"

namespace {

using model::Op;
using real::Real;
using real::Rounded;

using ::Text;
std::string Text(const Rounded& r) { return r.overflow ? "overflow" : Text(r.value); }

const char* Name(Op op) {
  switch (op) {
  case Op::kAdd:
    return "add";
  case Op::kSub:
    return "sub";
  case Op::kMul:
    return "mul";
  case Op::kDiv:
    return "div";
  }
  return "?";
}

Rounded Compute(Op op, Real a, Real b) {
  switch (op) {
  case Op::kAdd:
    return real::RoundedAdd(a, b);
  case Op::kSub:
    return real::RoundedSub(a, b);
  case Op::kMul:
    return real::RoundedMul(a, b);
  case Op::kDiv:
    return real::RoundedDiv(a, b);
  }
  return {};
}

bool Same(const Rounded& r, bool overflow, Real value) {
  if (r.overflow || overflow) return r.overflow == overflow;
  return Identical(r.value, value);
}

Real Hex(const std::string& text) {
  return real::RealFromDouble(std::strtod(text.c_str(), nullptr));
}

// ---------------------------------------------------------------- random ---

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return random_() % n; }

  // Significands that make ties, carries and near-ties likely as well as
  // plain random ones.
  std::uint64_t Significand() {
    const std::uint64_t top = real::kSignificandTop;
    switch (Below(6)) {
    case 0: { // a few bits below the top one: products and sums hit ties
      std::uint64_t m = top;
      for (std::uint64_t k = Below(4); k > 0; --k) m |= std::uint64_t{1} << Below(39);
      return m;
    }
    case 1:
      return 2 * top - 1 - Below(1024); // all ones: carries
    case 2:
      return top + Below(1024); // just above a power of two
    default:
      return top | (random_() & (top - 1));
    }
  }

  int Exponent() {
    switch (Below(5)) {
    case 0:
      return 1 + static_cast<int>(Below(3)); // the lower limit
    case 1:
      return 253 + static_cast<int>(Below(3)); // the upper limit
    case 2:
      return 120 + static_cast<int>(Below(20));
    default:
      return 1 + static_cast<int>(Below(255));
    }
  }

  Real Make(std::uint64_t significand, int exponent, bool negative) {
    if (exponent < 1) exponent = 1;
    if (exponent > 255) exponent = 255;
    return Real{significand, static_cast<std::uint8_t>(exponent), negative};
  }

  Real Any() {
    if (Below(64) == 0) return Real{};
    return Make(Significand(), Exponent(), Below(2) == 0);
  }

  // A second operand chosen for the operation: near in exponent for sums,
  // near in significand for cancellation, and exponents that put products
  // and quotients at the limits.
  Real Partner(Op op, Real a) {
    if (a.exponent == 0 || Below(4) == 0) return Any();
    const bool negative = Below(2) == 0;
    const int ea = a.exponent;
    if (op == Op::kAdd || op == Op::kSub) {
      switch (Below(3)) {
      case 0: { // cancellation: nearly the same magnitude
        const std::uint64_t delta = Below(4096);
        const std::uint64_t m = Below(2) == 0 ? a.significand + delta : a.significand - delta;
        if (m >= real::kSignificandTop && m < 2 * real::kSignificandTop)
          return Make(m, ea, negative);
        return Make(2 * real::kSignificandTop - 1 - Below(4096), ea - 1, negative);
      }
      default:
        return Make(Significand(), ea - 52 + static_cast<int>(Below(105)), negative);
      }
    }
    // Products near 2^127 or below 2^-128, quotients likewise.
    const int target =
        Below(2) == 0 ? 255 + static_cast<int>(Below(5)) - 2 : static_cast<int>(Below(5)) - 2;
    const int eb = op == Op::kMul ? target - ea + 129 : ea + 129 - target;
    return Make(Significand(), eb, negative);
  }

 private:
  std::mt19937_64 random_;
};

TEST(RealArithmetic, AgreesWithTheExactModelOnRandomOperands) {
  Operands operands(20240611);
  for (Op op : {Op::kAdd, Op::kSub, Op::kMul, Op::kDiv}) {
    int failures = 0;
    for (int n = 0; n < 400000 && failures < 10; ++n) {
      const Real a = operands.Any();
      const Real b = operands.Partner(op, a);
      const model::Result expected = model::Apply(op, a, b);
      const Rounded got = Compute(op, a, b);
      if (!Same(got, expected.overflow, expected.value)) {
        ++failures;
        ADD_FAILURE() << Name(op) << " " << Text(a) << " " << Text(b) << ": got " << Text(got)
                      << ", exact rule gives " << Text(expected);
      }
    }
  }
}

// The sum of two values that are not negative, without branches, is the
// addition's: operands near and far in exponent, carries, zeros, the limits.
TEST(RealArithmetic, SumOfPositivesIsTheAdditions) {
  Operands operands(8086);
  const auto positive = [](Real x) {
    x.negative = false;
    return x;
  };
  int failures = 0;
  for (int n = 0; n < 400000 && failures < 10; ++n) {
    const Real a = positive(operands.Any());
    const Real b = positive(operands.Partner(Op::kAdd, a));
    const Rounded expected = real::RoundedAdd(a, b);
    const Rounded got = real::RoundedAddOfPositives(a, b);
    if (!Same(got, expected.overflow, expected.value)) {
      ++failures;
      ADD_FAILURE() << Text(a) << " + " << Text(b) << ": got " << Text(got) << ", addition gives "
                    << Text(expected);
    }
  }
}

TEST(RealArithmetic, AnyBitPatternIsHandledWithoutFault) {
  // Structs that are not Reals (significands of any width, a zero exponent
  // with bits beside it): any result will do, but under the
  // sanitizers no shift, division or overflow may be undefined.
  std::mt19937_64 random(99);
  const std::uint64_t significands[] = {0, 1, real::kSignificandTop - 1, ~std::uint64_t{0},
                                        std::uint64_t{1} << 63};
  for (int n = 0; n < 20000; ++n) {
    const auto pick = [&] {
      const std::uint64_t bits = random();
      const std::uint64_t m = (bits & 3) == 0 ? significands[bits % 5] : random();
      return Real{m, static_cast<std::uint8_t>(random()), (bits & 4) != 0};
    };
    const Real a = pick();
    const Real b = pick();
    for (Op op : {Op::kAdd, Op::kSub, Op::kMul, Op::kDiv}) Compute(op, a, b);
    (void)(a < b);
    // And the conversions: any struct to a double, any double (below the
    // normal range, infinite, not a number) to a struct.
    (void)real::RoundedAddOfPositives(a, b);
    (void)real::ToDouble(a);
    (void)real::RealFromDouble(__builtin_bit_cast(double, std::uint64_t{random()}));
  }
}

// ----------------------------------------------------------------- tables ---

struct Case {
  Op op;
  const char* a;
  const char* b;
  const char* result; // "overflow" for error 205
};

// Chosen cases; the results were worked out by hand from the rules.
const Case kChosen[] = {
    // Rounding carry: the significand rounds up to 2^40 and the exponent moves.
    {Op::kAdd, "0x1.fffffffffep+0", "0x1p-40", "0x1p+1"},                       // tie, carries
    {Op::kAdd, "0x1.fffffffffep+0", "0x1.fffffffffep-41", "0x1.fffffffffep+0"}, // just below
    {Op::kAdd, "-0x1.fffffffffep+0", "-0x1p-40", "-0x1p+1"},   // ties away from zero
    {Op::kMul, "0x1.000008p-127", "0x1.fffffp-2", "0x1p-128"}, // carries up into 2^-128
    {Op::kMul, "0x1.00001p-127", "0x1.ffffep-2", "0x0p+0"},    // stays below: +0
    // Ties away from zero in a product: 1.5 * (1 + 2^-39) = 1.5 + 1.5 ulp.
    {Op::kMul, "0x1.0000000002p+0", "0x1.8p+0", "0x1.8000000004p+0"},
    {Op::kMul, "-0x1.0000000002p+0", "0x1.8p+0", "-0x1.8000000004p+0"},
    // Subtraction: the bits dropped in aligning 1 + 2^-39 (times 2^-41) make
    // the difference 1 - 2^-41 - 0 exactly, a tie that rounds back to 1.
    {Op::kSub, "0x1p+0", "0x1.0000000002p-41", "0x1p+0"},
    {Op::kAdd, "0x1p+0", "-0x1.0000000002p-41", "0x1p+0"},
    // 1 - (3 * 2^-41 + 2^-79) lies just below the tie between 1 - 2^-39 and
    // 1 - 2^-40; the aligned operand loses its 2^-79 and the tie rounds up.
    {Op::kSub, "0x1p+0", "0x1.8000000002p-40", "0x1.fffffffffep-1"},
    // Cancellation, normalised left; an exact zero is +0 whichever the signs.
    {Op::kSub, "0x1.0000000002p+0", "0x1p+0", "0x1p-39"},
    {Op::kSub, "0x1.4p+2", "0x1.4p+2", "0x0p+0"},
    {Op::kAdd, "-0x1.4p+2", "0x1.4p+2", "0x0p+0"},
    {Op::kSub, "0x1.0000000002p-128", "0x1p-128", "0x0p+0"}, // 2^-167 underflows
    // Zero operands.
    {Op::kAdd, "0x1.8p+3", "0x0p+0", "0x1.8p+3"},
    {Op::kSub, "0x0p+0", "0x1.8p+3", "-0x1.8p+3"},
    {Op::kMul, "-0x1.8p+3", "0x0p+0", "0x0p+0"},
    {Op::kDiv, "0x0p+0", "-0x1.8p+3", "0x0p+0"},
    {Op::kDiv, "0x1.8p+3", "0x0p+0", "overflow"},
    // The upper limit: half a unit above the largest Real rounds to 2^127.
    {Op::kAdd, "0x1.fffffffffep+126", "0x1p+86", "overflow"},
    {Op::kAdd, "0x1.fffffffffep+126", "0x1.fffffffffep+85", "0x1.fffffffffep+126"},
    {Op::kMul, "0x1p+126", "0x1p+0", "0x1p+126"},
    {Op::kDiv, "0x1p+126", "0x1p-1", "overflow"},
    {Op::kDiv, "0x1p-128", "0x1p+1", "0x0p+0"},
    // Division by two only moves the exponent; by three it rounds.
    {Op::kDiv, "-0x1.fffffffffep+0", "0x1p+1", "-0x1.fffffffffep-1"},
    {Op::kDiv, "0x1p+0", "0x1.8p+1", "0x1.5555555556p-2"},
};

void ExpectCase(Op op, Real a, Real b, const std::string& result, const std::string& where) {
  const bool overflow = result == "overflow";
  const Real expected = overflow ? Real{} : Hex(result);
  const Rounded got = Compute(op, a, b);
  EXPECT_TRUE(Same(got, overflow, expected))
      << where << ": " << Name(op) << " " << Text(a) << " " << Text(b) << " gives " << Text(got)
      << ", not " << result;
  // The model must agree with the table as well, or the random test proves nothing.
  const model::Result m = model::Apply(op, a, b);
  EXPECT_TRUE(Same(m, overflow, expected))
      << where << ": the model gives " << Text(m) << ", not " << result;
}

TEST(RealArithmetic, ChosenCases) {
  for (const Case& c : kChosen)
    ExpectCase(c.op, Hex(c.a), Hex(c.b), c.result, std::string(c.a) + " " + c.b);
}

TEST(RealArithmetic, ReferenceVectors) {
  std::ifstream in(REAL_TEST_DATA "/real_ops.tsv");
  ASSERT_TRUE(in) << "cannot open " REAL_TEST_DATA "/real_ops.tsv";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string op, a, b, result;
    ASSERT_TRUE(fields >> op >> a >> b >> result) << line;
    const Op which = op == "add"   ? Op::kAdd
                     : op == "sub" ? Op::kSub
                     : op == "mul" ? Op::kMul
                                   : Op::kDiv;
    ExpectCase(which, Hex(a), Hex(b), result, "row " + std::to_string(++rows));
  }
  EXPECT_GT(rows, 0);
}

// ----------------------------------------------- conversions, comparisons ---

TEST(RealBasics, WholeNumbersConvertExactly) {
  for (std::uint32_t n = 0; n <= 65535; ++n)
    ASSERT_EQ(real::ToDouble(real::RealFromWhole(static_cast<std::uint16_t>(n))),
              static_cast<double>(n));
}

// Every Real is exactly the double M * 2^(e - 168), and back: at every
// exponent byte, of either sign, with significands at both ends and between.
TEST(RealBasics, EveryRealConvertsExactlyToItsDoubleAndBack) {
  Operands operands(4711);
  for (int exponent = 1; exponent <= 255; ++exponent) {
    for (int k = 0; k < 64; ++k) {
      const Real x{operands.Significand(), static_cast<std::uint8_t>(exponent), k % 2 == 0};
      const double d = std::ldexp(static_cast<double>(x.significand), exponent - 168);
      ASSERT_EQ(real::ToDouble(x), x.negative ? -d : d) << Text(x);
      ASSERT_TRUE(Identical(real::RealFromDouble(real::ToDouble(x)), x)) << Text(x);
    }
  }
  EXPECT_TRUE(Identical(real::RealFromDouble(-0.0), Real{}));
  EXPECT_EQ(real::ToDouble(Real{}), 0.0);
}

TEST(RealBasics, ComparisonsAreExact) {
  // Ascending, with neighbours one unit apart at both ends of the range.
  const char* ascending[] = {"-0x1.fffffffffep+126",
                             "-0x1.fffffffffcp+126",
                             "-0x1p+0",
                             "-0x1.fffffffffep-1",
                             "-0x1p-128",
                             "0x0p+0",
                             "0x1p-128",
                             "0x1.0000000002p-128",
                             "0x1p+0",
                             "0x1.0000000002p+0",
                             "0x1.fffffffffep+126"};
  for (std::size_t i = 0; i < std::size(ascending); ++i)
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      const Real a = Hex(ascending[i]);
      const Real b = Hex(ascending[j]);
      EXPECT_EQ(a == b, i == j) << ascending[i] << " " << ascending[j];
      EXPECT_EQ(a < b, i < j) << ascending[i] << " " << ascending[j];
      EXPECT_EQ(a > b, i > j) << ascending[i] << " " << ascending[j];
    }
}

} // namespace
