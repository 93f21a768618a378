#pragma once

// The fast evaluation of the area's loop.

#include <cstdint>

#include "real/real.h"

namespace area {

// The ways the loop is evaluated: the plain loop of Real operations, and
// the lanes in vectors of two (WebAssembly), four or eight doubles.
enum class LaneKernel : std::uint8_t { kPlain, kTwo, kFour, kEight };

// The sum over sections 1..n (n >= 1) of their mean heights, exactly as
// SectionSum in trapezoid_steps.h forms it, bit for bit and stopped by the
// same overflow at the same operation; several sections at a time where the
// processor allows it (by ChosenLaneKernel).
real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n);

// The same by the given kernel, which must run here (LaneKernelRuns).
real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n, LaneKernel kernel);

// The sections one block of a kernel computes at once (1 for the plain loop).
int LaneCount(LaneKernel kernel);

// The mean heights of sections first..first + LaneCount(kernel) - 1 as the
// kernel forms them, or false where the kernel leaves these sections to the
// Real operations (and always for the plain loop).
bool LanesBlockTerms(LaneKernel kernel, real::Real left, real::Real h, std::uint16_t first,
                     double terms[]);

// Whether this build and processor run the kernel: the four lanes need a
// fused multiply-add in hardware and a rounding mode toward zero that takes
// effect, the eight lanes the 512-bit instructions of x86-64, the two lanes
// a WebAssembly build with SIMD128. The plain loop runs everywhere.
bool LaneKernelRuns(LaneKernel kernel);

// The kernel LanesSectionSum takes on this processor: the fastest that runs.
LaneKernel ChosenLaneKernel();

} // namespace area
