#include "numerics/trapezoid.h"

#include <cstdint>

#include "dialogue/program_values.h"

namespace numerics {

namespace {

// Where each arithmetic operation of the area stands, for the runtime error
// report of an overflow (segment 0002):
//   0002:0010  right - left                  the width of the interval
//   0002:0018  (right - left) / n            the step h
//   0002:0020  i * h                         right end of a section
//   0002:0028  i * h + left
//   0002:0030  (i - 1) * h                   left end of a section
//   0002:0038  (i - 1) * h + left
//   0002:0040  y_left + y_right              the section's two heights
//   0002:0048  (y_left + y_right) / 2.0      its mean height
//   0002:0050  term + sum                    the running sum
//   0002:0058  sum * h                       the area
//   0002:0060  x * x                         the curve
//   0002:0068  x * x + 1.0
constexpr console::Location kAtWidth = 0x0002'0010;
constexpr console::Location kAtStep = 0x0002'0018;
constexpr console::Location kAtRightOffset = 0x0002'0020;
constexpr console::Location kAtRightEnd = 0x0002'0028;
constexpr console::Location kAtLeftOffset = 0x0002'0030;
constexpr console::Location kAtLeftEnd = 0x0002'0038;
constexpr console::Location kAtHeights = 0x0002'0040;
constexpr console::Location kAtMeanHeight = 0x0002'0048;
constexpr console::Location kAtSum = 0x0002'0050;
constexpr console::Location kAtArea = 0x0002'0058;
constexpr console::Location kAtSquare = 0x0002'0060;
constexpr console::Location kAtCurve = 0x0002'0068;

constexpr Real kOne = Real{kSignificandTop, kExponentBias, false};     // 1.0
constexpr Real kTwo = Real{kSignificandTop, kExponentBias + 1, false}; // 2.0

// The curve, inline in the loop below as well as behind Integrand.
[[gnu::always_inline]] inline Real Curve(Real x) {
  return Add(Mul(x, x, kAtSquare), kOne, kAtCurve);
}

} // namespace

Real Integrand(Real x) { return Curve(x); }

Real TrapezoidArea(Real left, Real right) {
  const std::uint16_t n = dialogue::Sections;
  Real sum{};
  const Real h = Div(Sub(right, left, kAtWidth), RealFromWhole(n), kAtStep);
  // The bound is n itself and the pass with i = n is the last one, so
  // n = 65535 ends without the index wrapping.
  for (std::uint16_t i = 1;; ++i) {
    // Both ends of every section are formed afresh as index * h + left.
    const Real x_right = Add(Mul(RealFromWhole(i), h, kAtRightOffset), left, kAtRightEnd);
    const Real y_right = Curve(x_right);
    const auto previous = static_cast<std::uint16_t>(i - 1);
    const Real x_left = Add(Mul(RealFromWhole(previous), h, kAtLeftOffset), left, kAtLeftEnd);
    const Real y_left = Curve(x_left);
    const Real term = Div(Add(y_left, y_right, kAtHeights), kTwo, kAtMeanHeight);
    sum = Add(term, sum, kAtSum);
    if (i == n) break;
  }
  return Mul(sum, h, kAtArea);
}

} // namespace numerics
