#pragma once

// The Real operations as the area performs them: each one stands at its own
// location in the program, and a result beyond the Real limit stops the area
// there. The stop unwinds to TrapezoidArea, which hands the location back
// with its result: the area never ends the program itself, so that whoever
// asked for it (a worker thread among them) decides when the report is due.

#include "numerics/real.h"
#include "report/runtime_error.h"

namespace numerics {

// What stops the area at its first overflow; caught in trapezoid.cpp.
struct AreaOverflow {
  report::Location at;
};

// Kept out of line and cold: the operations inline to a test and a call.
[[noreturn, gnu::cold, gnu::noinline]] void StopAtOverflow(report::Location at);

// The rounded value, or the area stopped at `at` where it overflowed.
[[gnu::always_inline]] inline Real ValueOrOverflowError(Rounded r, report::Location at) {
  if (r.overflow) [[unlikely]]
    StopAtOverflow(at);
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
