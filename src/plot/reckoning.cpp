// The caption's reckoning (reckoning.h) in double-double numbers.

#include "plot/reckoning.h"

#include <cfloat>
#include <cmath>

#include "real/real.h"

namespace plot {
namespace {

// A double-double: a number carried to about 106 bits as the unevaluated
// sum hi + lo, for the caption's differences of near values. Each step is
// exact to that width but for the division (one more rounding of lo).
struct DoubleDouble {
  double hi;
  double lo;
};

// Each step of the sums and products below must be rounded to a double,
// as every step of the picture's arithmetic is on every platform
// (src/plot/CMakeLists.txt: neither fused nor carried wider).
static_assert(FLT_EVAL_METHOD == 0, "each floating-point operation rounded to a double");

DoubleDouble Sum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}
DoubleDouble Product(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}
DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = Sum(a.hi, b.hi);
  return Sum(s.hi, s.lo + a.lo + b.lo);
}
DoubleDouble Negated(DoubleDouble a) { return {-a.hi, -a.lo}; }
DoubleDouble Times(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = Product(a.hi, b.hi);
  return Sum(p.hi, p.lo + a.hi * b.lo + a.lo * b.hi);
}
DoubleDouble Over(DoubleDouble a, double d) {
  const double q = a.hi / d;
  const DoubleDouble back = Product(q, d);
  return Sum(q, ((a.hi - back.hi) - back.lo + a.lo) / d);
}
double Value(DoubleDouble a) { return a.hi + a.lo; }

} // namespace

Reckoning ReckoningFor(const Problem& p) {
  const double l = real::ToDouble(p.left);
  const double r = real::ToDouble(p.right);
  const double area = real::ToDouble(p.area);
  const DoubleDouble w = Sum(r, -l);
  // (r³ − l³)/3 = w·(r² + rl + l²)/3: no difference of near values.
  const DoubleDouble q = Over(Add(Add(Product(r, r), Product(r, l)), Product(l, l)), 3);
  const DoubleDouble integral = Add(w, Times(w, q));
  const DoubleDouble h = Over(w, p.sections);
  const DoubleDouble rule = Over(Times(w, Times(h, h)), 6);
  const DoubleDouble added = Add(Sum(area, -integral.hi), Negated(Add({integral.lo, 0}, rule)));
  double rest = Value(added);
  // What is left below the reckoning's own width is nothing.
  if (std::fabs(rest) <= 0x1p-96 * (std::fabs(area) + std::fabs(integral.hi))) rest = 0;
  return {Value(integral), Value(rule), rest};
}

} // namespace plot
