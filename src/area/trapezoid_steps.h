#pragma once

// The steps of the area in Real arithmetic, shared by the plain loop and by
// the lane evaluation (which falls back to them wherever it cannot vouch for
// its own bits).

#include <cstdint>

#include "area/area_operations.h"
#include "real/real.h"
#include "report/runtime_error.h"

namespace area::steps {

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
inline constexpr report::Location kAtWidth{0x0002, 0x0010};
inline constexpr report::Location kAtStep{0x0002, 0x0018};
inline constexpr report::Location kAtRightOffset{0x0002, 0x0020};
inline constexpr report::Location kAtRightEnd{0x0002, 0x0028};
inline constexpr report::Location kAtLeftOffset{0x0002, 0x0030};
inline constexpr report::Location kAtLeftEnd{0x0002, 0x0038};
inline constexpr report::Location kAtHeights{0x0002, 0x0040};
inline constexpr report::Location kAtMeanHeight{0x0002, 0x0048};
inline constexpr report::Location kAtSum{0x0002, 0x0050};
inline constexpr report::Location kAtArea{0x0002, 0x0058};
inline constexpr report::Location kAtSquare{0x0002, 0x0060};
inline constexpr report::Location kAtCurve{0x0002, 0x0068};

inline constexpr real::Real kOne =
    real::Real{real::kSignificandTop, real::kExponentBias, false}; // 1.0
inline constexpr real::Real kTwo =
    real::Real{real::kSignificandTop, real::kExponentBias + 1, false}; // 2.0

// The fixed curve: x*x + 1, one multiplication, then one addition of 1.0.
[[gnu::always_inline]] inline real::Real Integrand(real::Real x) {
  return Add(Mul(x, x, kAtSquare), kOne, kAtCurve);
}

// The step h: the subtraction first, then the division by n.
[[gnu::always_inline]] inline real::Real Step(real::Real left, real::Real right, std::uint16_t n) {
  return Div(Sub(right, left, kAtWidth), real::RealFromWhole(n), kAtStep);
}

// The right end of section `index`, index * h + left; also the corners of a
// problem's picture (its area computed, so that it cannot overflow there).
[[gnu::always_inline]] inline real::Real Abscissa(std::uint16_t index, real::Real h,
                                                  real::Real left) {
  return Add(Mul(real::RealFromWhole(index), h, kAtRightOffset), left, kAtRightEnd);
}

// The mean height of section i (1..65535): both ends formed afresh as
// index * h + left, the right end first.
[[gnu::always_inline]] inline real::Real SectionTerm(std::uint16_t i, real::Real h,
                                                     real::Real left) {
  const real::Real x_right = Abscissa(i, h, left);
  const real::Real y_right = Integrand(x_right);
  const auto previous = static_cast<std::uint16_t>(i - 1);
  const real::Real x_left =
      Add(Mul(real::RealFromWhole(previous), h, kAtLeftOffset), left, kAtLeftEnd);
  const real::Real y_left = Integrand(x_left);
  return Div(Add(y_left, y_right, kAtHeights), kTwo, kAtMeanHeight);
}

// The sum of the mean heights of sections first..last, one section after the
// other, added to `sum` as term + sum.
[[gnu::always_inline]] inline real::Real
SectionSum(real::Real sum, std::uint16_t first, std::uint16_t last, real::Real h, real::Real left) {
  // The pass with i = last is the last one, so last = 65535 ends without the
  // index wrapping.
  for (std::uint16_t i = first;; ++i) {
    sum = Add(SectionTerm(i, h, left), sum, kAtSum);
    if (i == last) break;
  }
  return sum;
}

} // namespace area::steps
