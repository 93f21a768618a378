#pragma once

#include <cstdint>

#include "area/trapezoid_lanes.h"
#include "real/real.h"
#include "report/runtime_error.h"

namespace area {

// An area, or where its arithmetic overflowed: the first operation whose
// result reached 2^127 (runtime error 205 at that location, for the caller
// to report).
struct Area {
  real::Real value{};
  bool overflow = false;
  report::Location at{0, 0}; // with overflow
};

// The composite trapezoidal rule for the curve x*x + 1 over [left, right]
// with `sections` equal sections (1..65535); several sections at a time
// where the processor allows it, bit for bit as the plain loop below. Safe
// to call from several threads at once.
Area TrapezoidArea(real::Real left, real::Real right, std::uint16_t sections);

// The same area by the plain loop, one Real operation after the other: the
// definition TrapezoidArea is held against.
Area TrapezoidAreaReference(real::Real left, real::Real right, std::uint16_t sections);

// The same area with its sections summed by the given kernel, which must run
// here (LaneKernelRuns): each width of the lanes held against the plain loop.
Area TrapezoidAreaBy(LaneKernel kernel, real::Real left, real::Real right, std::uint16_t sections);

} // namespace area
