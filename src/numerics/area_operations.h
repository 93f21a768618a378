#pragma once

// The Real operations as the area performs them: each one stands at its own
// location in the program, and a result beyond the Real limit ends the
// program there with runtime error 205.

#include "numerics/real.h"
#include "report/runtime_error.h"

namespace numerics {

// The rounded value, or runtime error 205 at `at` where it overflowed.
[[gnu::always_inline]] inline Real ValueOrOverflowError(Rounded r, report::Location at) {
  if (r.overflow) [[unlikely]]
    report::RuntimeError(report::kErrorRealOverflow, at);
  return r.value;
}

[[gnu::always_inline]] inline Real Add(Real a, Real b, report::Location at) {
  return ValueOrOverflowError(RoundedAdd(a, b), at);
}
[[gnu::always_inline]] inline Real Sub(Real a, Real b, report::Location at) {
  return ValueOrOverflowError(RoundedSub(a, b), at);
}
[[gnu::always_inline]] inline Real Mul(Real a, Real b, report::Location at) {
  return ValueOrOverflowError(RoundedMul(a, b), at);
}
[[gnu::always_inline]] inline Real Div(Real a, Real b, report::Location at) {
  return ValueOrOverflowError(RoundedDiv(a, b), at);
}

} // namespace numerics
