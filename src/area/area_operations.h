#pragma once

// The Real operations as the area performs them: each one stands at its own
// location in the program, and a result beyond the Real limit stops the area
// there. The stop unwinds to TrapezoidArea, which hands the location back
// with its result: the area never ends the program itself, so that whoever
// asked for it (a worker thread among them) decides when the report is due.

#include "real/real.h"
#include "report/runtime_error.h"

namespace area {

// What stops the area at its first overflow; caught in trapezoid.cpp.
struct AreaOverflow {
  report::Location at;
};

// Kept out of line and cold: the operations inline to a test and a call.
[[noreturn, gnu::cold, gnu::noinline]] void StopAtOverflow(report::Location at);

// The rounded value, or the area stopped at `at` where it overflowed.
[[gnu::always_inline]] inline real::Real ValueOrOverflowError(real::Rounded r,
                                                              report::Location at) {
  if (r.overflow) [[unlikely]]
    StopAtOverflow(at);
  return r.value;
}

[[gnu::always_inline]] inline real::Real Add(real::Real a, real::Real b, report::Location at) {
  return ValueOrOverflowError(real::RoundedAdd(a, b), at);
}
[[gnu::always_inline]] inline real::Real Sub(real::Real a, real::Real b, report::Location at) {
  return ValueOrOverflowError(real::RoundedSub(a, b), at);
}
[[gnu::always_inline]] inline real::Real Mul(real::Real a, real::Real b, report::Location at) {
  return ValueOrOverflowError(real::RoundedMul(a, b), at);
}
[[gnu::always_inline]] inline real::Real Div(real::Real a, real::Real b, report::Location at) {
  return ValueOrOverflowError(real::RoundedDiv(a, b), at);
}

} // namespace area
