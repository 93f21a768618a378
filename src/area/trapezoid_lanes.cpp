#include "area/trapezoid_lanes.h"

#include <cstdint>
#include <optional>

#include "area/trapezoid_lanes_fallback.h"
#include "area/trapezoid_lanes_wide.h"
#include "area/trapezoid_steps.h"

// The lanes in four doubles need a fused multiply-add in hardware: on x86 the
// AVX2 and FMA instructions, chosen at run time; elsewhere what the compiler
// targets. The proof that they give the Real operations' bits stands in the
// kernel (trapezoid_lanes_kernel.h), shared by every width.
#if defined(__x86_64__) || defined(__i386__)
#define AREA_LANES_BUILT 1
#define AREA_LANES_TARGET __attribute__((target("avx2,fma")))
#elif defined(__FP_FAST_FMA) || defined(__ARM_FEATURE_FMA)
#define AREA_LANES_BUILT 1
#define AREA_LANES_TARGET
#else
#define AREA_LANES_BUILT 0
#endif

#if AREA_LANES_BUILT
#define AREA_LANE_COUNT 4
#define AREA_BLOCKS_AT_ONCE 8
#include "area/trapezoid_lanes_kernel.h"
#endif

namespace area {

namespace lane_fallback {

real::Real SectionsAddedByReal(real::Real sum, std::uint16_t first, std::uint16_t last,
                               real::Real h, real::Real left) {
  return steps::SectionSum(sum, first, last, h, left);
}

real::Real TermAddedByReal(double term, real::Real sum) {
  return Add(real::RealFromDouble(term), sum, steps::kAtSum);
}

} // namespace lane_fallback

namespace {

// n * h, the largest i * h (i <= n), when the lanes can take every i * h:
// h not negative and n * h below 2^62; none otherwise.
std::optional<real::Real> LastStep(real::Real h, std::uint16_t n) {
  if (lane_fallback::Negative(h)) return std::nullopt;
  const real::Rounded last = real::RoundedMul(real::RealFromWhole(n), h);
  constexpr int kLimitExponent = real::kExponentBias + 62; // the exponent byte of 2^62
  if (last.overflow || last.value.exponent >= kLimitExponent) return std::nullopt;
  return last.value;
}

// Whether every abscissa stays below 2^61, so that none leaves the range in
// which the lanes need no check: |left| and the last step n * h both below
// 2^60.
bool AbscissaeStayInside(real::Real left, real::Real last_step) {
  constexpr int kBoundExponent = real::kExponentBias + 60; // the exponent byte of 2^60
  return left.exponent < kBoundExponent && last_step.exponent < kBoundExponent;
}

bool FourLanesRun() {
#if !AREA_LANES_BUILT
  return false;
#elif defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         KernelFusedMultiplyAdd();
#else
  return KernelFusedMultiplyAdd();
#endif
}

bool EightLanesRun() {
#if defined(__x86_64__)
  return wide_lanes::Runs();
#else
  return false;
#endif
}

} // namespace

int LaneCount(LaneKernel kernel) {
  switch (kernel) {
  case LaneKernel::kFour:
    return 4;
  case LaneKernel::kEight:
    return wide_lanes::kLanes;
  case LaneKernel::kPlain:
    break;
  }
  return 1;
}

bool LaneKernelRuns(LaneKernel kernel) {
  // Each asked once: the processor's instructions, then the multiply-add.
  static const bool four = FourLanesRun();
  static const bool eight = EightLanesRun();
  switch (kernel) {
  case LaneKernel::kFour:
    return four;
  case LaneKernel::kEight:
    return eight;
  case LaneKernel::kPlain:
    break;
  }
  return true;
}

LaneKernel ChosenLaneKernel() {
  // The eight lanes, where they run, take half the four's time
  // (BM_TrapezoidRealEightLanes against BM_TrapezoidRealFourLanes).
  if (LaneKernelRuns(LaneKernel::kEight)) return LaneKernel::kEight;
  if (LaneKernelRuns(LaneKernel::kFour)) return LaneKernel::kFour;
  return LaneKernel::kPlain;
}

bool LanesBlockTerms(LaneKernel kernel, [[maybe_unused]] real::Real left,
                     [[maybe_unused]] real::Real h, std::uint16_t first,
                     [[maybe_unused]] double terms[]) {
  const int lanes = LaneCount(kernel);
  if (kernel == LaneKernel::kPlain || !LaneKernelRuns(kernel) || first < 1 ||
      first > 65535 - (lanes - 1) || !LastStep(h, static_cast<std::uint16_t>(first + lanes - 1)))
    return false;
#if AREA_LANES_BUILT
  if (kernel == LaneKernel::kFour) return KernelBlockTerms(left, h, first, terms);
#endif
#if defined(__x86_64__)
  if (kernel == LaneKernel::kEight) return wide_lanes::BlockTerms(left, h, first, terms);
#endif
  return false;
}

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n) {
  static const LaneKernel chosen = ChosenLaneKernel();
  return LanesSectionSum(left, h, n, chosen);
}

real::Real LanesSectionSum(real::Real left, real::Real h, std::uint16_t n, LaneKernel kernel) {
  const std::optional<real::Real> last_step =
      kernel != LaneKernel::kPlain && n >= LaneCount(kernel) && LaneKernelRuns(kernel)
          ? LastStep(h, n)
          : std::nullopt;
  if (last_step) {
    [[maybe_unused]] const bool may_leave = !AbscissaeStayInside(left, *last_step);
#if AREA_LANES_BUILT
    if (kernel == LaneKernel::kFour) return KernelSectionSum(left, h, n, may_leave);
#endif
#if defined(__x86_64__)
    if (kernel == LaneKernel::kEight) return wide_lanes::SectionSum(left, h, n, may_leave);
#endif
  }
  return lane_fallback::SectionsAddedByReal(real::Real{}, 1, n, h, left);
}

} // namespace area

#undef AREA_LANES_BUILT
#undef AREA_LANES_TARGET
#undef AREA_LANE_COUNT
#undef AREA_BLOCKS_AT_ONCE
