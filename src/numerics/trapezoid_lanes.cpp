#include "numerics/trapezoid_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "numerics/trapezoid_steps.h"

// Why the lanes give the same bits as the Real operations
// -------------------------------------------------------
// Every Real is exactly a double. Write RHA40(x) for "x rounded to 40
// significant bits, half a unit up in magnitude", followed by the Real limits.
//
// 1. A Real multiplication, a division by 2.0 and an addition of two values of
//    the same sign give RHA40 of the exact result: the working field drops
//    bits below itself and rounding then adds 2^7 and drops 8 more, and
//    floor((floor(y) + 2^7) / 2^8) = floor((y + 2^7) / 2^8).
// 2. An addition of any two Reals gives RHA40(a + t), where t is the operand
//    with the smaller exponent cut toward zero to a multiple of 2^(E - 47), E
//    the larger operand's binary exponent: that is the aligned field, and the
//    rest is exact in the field. a + t is a multiple of 2^(E - 47) below
//    2^(E + 2), at most 49 bits: the double sum is exact.
// 3. RHA40 of a double p is (bits(p) + 2^12) & ~(2^13 - 1): the 13 bits below
//    the 40th are rounded away on the bit pattern, a carry moving into the
//    exponent by itself.
// 4. For x = a * b or a + b the double result p = RN(x) and its exact error
//    e = x - p (a fused multiply-add, or the two-operation error of an
//    ordered sum) decide RHA40(x) without a wider type: the points where RHA40
//    changes value (the ties) are doubles, so x and p lie between the same two
//    ties or p is the upper one of them; if |x| < |p|, the double next to p
//    toward zero lies between the same ties as x. So RHA40(x) is RHA40 of p,
//    or of p one step toward zero when e points toward zero.
// 5. No Real overflow is met inside a block whose abscissae all lie below
//    2^62 and whose i * h stay below 2^62 (checked once, at i = n): then every
//    square, curve value and sum of two is at most about 2^125. A block with a larger
//    abscissa is computed again by the Real operations, which raise runtime
//    error 205 at the right operation. Below the range, an abscissa or square
//    that the Real operations make +0 keeps a tiny value here, but then it is
//    below 2^-128 and 1 plus it rounds to exactly 1 either way.
// 6. The running sum term + sum stays one operation after the other, in
//    section order, in the sum's own working field: while the sum keeps its
//    exponent and is the larger operand, the field plus the aligned term
//    (item 2) plus 2^7, cut to whole units of the significand, is the new sum;
//    anything else (the first term, a carry into the next exponent, a term
//    with a larger exponent, an overflow) goes through the Real addition.

namespace numerics {

namespace {

using namespace steps;

#define NUMERICS_LANES [[gnu::always_inline]] inline __attribute__((target("avx2,fma")))

typedef double Lanes __attribute__((vector_size(32)));
typedef std::int64_t LaneBits __attribute__((vector_size(32)));
typedef std::uint64_t LaneWords __attribute__((vector_size(32)));

constexpr int kLanes = 4;
constexpr int kBlocksAtOnce = 3;

// A double's 13 significand bits below a Real's 40, and half of their unit.
constexpr std::int64_t kBelowReal = (std::int64_t{1} << 13) - 1;
constexpr std::int64_t kHalfReal = std::int64_t{1} << 12;
// Everything of a double but its sign.
constexpr std::int64_t kMagnitude = ~(std::int64_t{1} << 63);
constexpr int kDoubleFractionBits = 52;
// The working field's bits below a double's top bit: a value's field unit is
// 2^(E - 47), its last significand bit's 2^(E - 52); cutting to the field
// clears (exponent distance + 5) bits of the smaller operand.
constexpr std::int64_t kFieldBelowFraction = kDoubleFractionBits - (kFieldBits - 1);

// The abscissae below which no square, curve value or sum of two reaches the
// Real limit.
constexpr double kAbscissaLimit = 0x1p62;

template <typename To, typename From> NUMERICS_LANES To As(From x) {
  return __builtin_bit_cast(To, x);
}

// RHA40 of p, or of p one step toward zero where `toward_zero` is all ones.
NUMERICS_LANES Lanes Round(Lanes p, LaneBits toward_zero) {
  return As<Lanes>((As<LaneBits>(p) + toward_zero + kHalfReal) & ~kBelowReal);
}

// The Real product of two values whose product is not negative.
NUMERICS_LANES Lanes Product(Lanes a, Lanes b) {
  const Lanes p = a * b;
  const Lanes e = _mm256_fmadd_pd(a, b, -p);
  return Round(p, e < Lanes{});
}

// The Real sum of two values that are not negative.
NUMERICS_LANES Lanes PositiveSum(Lanes a, Lanes b) {
  const Lanes s = a + b;
  const Lanes larger = _mm256_max_pd(a, b);
  const Lanes smaller = _mm256_min_pd(a, b);
  // s - larger is exact, and the exact error smaller - (s - larger) is
  // negative where the double sum is above the exact one.
  return Round(s, smaller < s - larger);
}

// The Real sum of any two values. Each operand is cut to the other's working
// field: (exponent distance + 5) low bits cleared on the bit pattern where the
// other has the larger exponent, 5 where not (those bits are zero in a Real).
// A cut of 64 or more clears everything; from 53 to 63 it leaves a value
// below the other's field unit, which the rounding then removes just as the
// field drops it.
NUMERICS_LANES Lanes AlignedSum(Lanes a, Lanes b) {
  const LaneBits exponent_a =
      As<LaneBits>(As<LaneWords>(As<LaneBits>(a) & kMagnitude) >> kDoubleFractionBits);
  const LaneBits exponent_b =
      As<LaneBits>(As<LaneWords>(As<LaneBits>(b) & kMagnitude) >> kDoubleFractionBits);
  const __m256i no_cut = As<__m256i>(LaneBits{} + kFieldBelowFraction);
  // The distances are far below 2^31, so a 32-bit maximum is the 64-bit one.
  const __m256i cut_a = _mm256_max_epi32(As<__m256i>(exponent_b - exponent_a) + no_cut, no_cut);
  const __m256i cut_b = _mm256_max_epi32(As<__m256i>(exponent_a - exponent_b) + no_cut, no_cut);
  const __m256i all = As<__m256i>(~LaneBits{});
  const LaneBits aligned_a = As<LaneBits>(a) & As<LaneBits>(_mm256_sllv_epi64(all, cut_a));
  const LaneBits aligned_b = As<LaneBits>(b) & As<LaneBits>(_mm256_sllv_epi64(all, cut_b));
  return Round(As<Lanes>(aligned_a) + As<Lanes>(aligned_b), LaneBits{});
}

// All ones where |x| is 2^62 or more.
NUMERICS_LANES LaneBits Outside(Lanes x) {
  return As<Lanes>(As<LaneBits>(x) & kMagnitude) >= kAbscissaLimit;
}

// The abscissae index * h + left: with a negative left, the sums mix signs.
template <bool kNegativeLeft> NUMERICS_LANES Lanes Abscissae(Lanes index, Lanes h, Lanes left) {
  if constexpr (kNegativeLeft) return AlignedSum(Product(index, h), left);
  return PositiveSum(Product(index, h), left);
}

// The mean heights of four sections, of right-end indices `index`, the same
// operations in the same order as SectionTerm; `outside` marks a lane whose
// abscissae leave the range in which these are the Real results.
struct Block {
  Lanes term;
  LaneBits outside;
};

template <bool kNegativeLeft> NUMERICS_LANES Block BlockTerms(Lanes index, Lanes h, Lanes left) {
  const Lanes one = Lanes{} + 1.0;
  const Lanes x_right = Abscissae<kNegativeLeft>(index, h, left);
  const Lanes y_right = PositiveSum(Product(x_right, x_right), one);
  const Lanes x_left = Abscissae<kNegativeLeft>(index - 1.0, h, left);
  const Lanes y_left = PositiveSum(Product(x_left, x_left), one);
  return {PositiveSum(y_left, y_right) * 0.5, Outside(x_right) | Outside(x_left)};
}

NUMERICS_LANES bool AnyOutside(const Block& block) {
  return _mm256_movemask_pd(As<Lanes>(block.outside)) != 0;
}

// The running sum in its own working field (item 6 above).
struct RunningSum {
  std::uint64_t field; // significand << 8; the field limit while the sum is 0
  int exponent;        // exponent byte; 0 while the sum is 0
  double scale;        // 2^(176 - exponent): a term times this is in field units
};

constexpr int kFieldExponent = kExponentBias + kFieldBits - 1; // 176

RunningSum Running(Real sum) {
  if (sum.exponent == 0) return {kFieldLimit, 0, 0.0};
  const auto scale_bits = static_cast<std::uint64_t>(kFieldExponent - sum.exponent + 1023)
                          << kDoubleFractionBits;
  return {FieldOf(sum), sum.exponent, std::bit_cast<double>(scale_bits)};
}

Real Value(const RunningSum& sum) {
  if (sum.exponent == 0) return Real{};
  return Real{sum.field >> kGuardBits, static_cast<std::uint8_t>(sum.exponent), false};
}

// One term added the Real way, for whatever the field does not cover.
void AddByReal(RunningSum& sum, double term) {
  sum = Running(Add(RealFromDouble(term), Value(sum), kAtSum));
}

// The field limit 2^48 as a double, and the field cut to whole units of the
// significand.
constexpr double kFieldUnits = static_cast<double>(kFieldLimit);
constexpr std::uint64_t kCutToSignificand = ~((std::uint64_t{1} << kGuardBits) - 1);

// The four terms of a block added to the sum, one after the other.
NUMERICS_LANES void AddTerms(RunningSum& sum, Lanes terms) {
  // Each term in field units, cut toward zero (item 2), plus the rounding
  // half; a term beyond the field stays beyond it after the cap.
  const Lanes units = _mm256_min_pd(terms * sum.scale, Lanes{} + 2 * kFieldUnits);
  const Lanes whole = _mm256_round_pd(units, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  constexpr double kWholeBias = 0x1p52; // whole numbers below 2^52 in the low bits
  const LaneBits steps = As<LaneBits>(whole + kWholeBias) -
                         (std::bit_cast<std::int64_t>(kWholeBias) - std::int64_t{kRoundingHalf});
  // The field only grows along the block, so when it is still below the
  // limit after the last term, none of the terms carried.
  std::uint64_t field = sum.field;
  for (int k = 0; k < kLanes; ++k)
    field = (field + static_cast<std::uint64_t>(steps[k])) & kCutToSignificand;
  if (field < kFieldLimit) [[likely]] {
    sum.field = field;
    return;
  }
  for (int k = 0; k < kLanes; ++k) {
    const double units_k = terms[k] * sum.scale;
    if (units_k < kFieldUnits) {
      const std::uint64_t next =
          (sum.field + static_cast<std::uint64_t>(units_k) + kRoundingHalf) & kCutToSignificand;
      if (next < kFieldLimit) {
        sum.field = next;
        continue;
      }
    }
    AddByReal(sum, terms[k]);
  }
}

// A block's terms added to the sum, or its sections by the Real operations.
NUMERICS_LANES void AddBlock(RunningSum& sum, const Block& block, int first, Real h, Real left) {
  if (AnyOutside(block)) [[unlikely]] {
    sum = Running(SectionSum(Value(sum), static_cast<std::uint16_t>(first),
                             static_cast<std::uint16_t>(first + kLanes - 1), h, left));
    return;
  }
  AddTerms(sum, block.term);
}

template <bool kNegativeLeft>
__attribute__((target("avx2,fma"))) Real LaneSectionSum(Real left, Real h, std::uint16_t n) {
  const Lanes h_lanes = Lanes{} + ToDouble(h);
  const Lanes left_lanes = Lanes{} + ToDouble(left);
  const Lanes next_block = Lanes{} + double{kLanes};
  Lanes index = {1.0, 2.0, 3.0, 4.0};
  RunningSum sum = Running(Real{});
  int first = 1; // the first section not yet added
  // Several blocks before their sums, so that the processor overlaps their
  // operations (each block is one long chain of dependent steps).
  constexpr int kAtOnce = kBlocksAtOnce * kLanes;
  for (; first + kAtOnce - 1 <= int{n}; first += kAtOnce) {
    Block blocks[kBlocksAtOnce];
    for (int b = 0; b < kBlocksAtOnce; ++b) {
      blocks[b] = BlockTerms<kNegativeLeft>(index, h_lanes, left_lanes);
      index += next_block;
    }
    for (int b = 0; b < kBlocksAtOnce; ++b) AddBlock(sum, blocks[b], first + b * kLanes, h, left);
  }
  for (; first + kLanes - 1 <= int{n}; first += kLanes, index += next_block)
    AddBlock(sum, BlockTerms<kNegativeLeft>(index, h_lanes, left_lanes), first, h, left);
  if (first <= int{n})
    sum = Running(SectionSum(Value(sum), static_cast<std::uint16_t>(first), n, h, left));
  return Value(sum);
}

bool Negative(Real x) { return x.exponent != 0 && x.negative; }

// Whether every i * h (i <= n) stays below 2^62 and h is not negative.
bool StepsFitLanes(Real h, std::uint16_t n) {
  if (Negative(h)) return false;
  const Rounded last = RoundedMul(RealFromWhole(n), h);
  constexpr int kLimitExponent = kExponentBias + 62; // the exponent byte of 2^62
  return !last.overflow && last.value.exponent < kLimitExponent;
}

__attribute__((target("avx2,fma"))) bool LaneBlock(Real left, Real h, std::uint16_t first,
                                                   double terms[]) {
  const Lanes index = Lanes{0.0, 1.0, 2.0, 3.0} + static_cast<double>(first);
  const Lanes h_lanes = Lanes{} + ToDouble(h);
  const Lanes left_lanes = Lanes{} + ToDouble(left);
  const Block block = Negative(left) ? BlockTerms<true>(index, h_lanes, left_lanes)
                                     : BlockTerms<false>(index, h_lanes, left_lanes);
  if (AnyOutside(block)) return false;
  for (int k = 0; k < kLanes; ++k) terms[k] = block.term[k];
  return true;
}

} // namespace

bool LanesBlockTerms(Real left, Real h, std::uint16_t first, double terms[]) {
  if (first < 1 || first > 65535 - (kLanes - 1)) return false;
  const auto last = static_cast<std::uint16_t>(first + kLanes - 1);
  return LanesSupported() && StepsFitLanes(h, last) && LaneBlock(left, h, first, terms);
}

bool LanesSupported() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
}

Real LanesSectionSum(Real left, Real h, std::uint16_t n) {
  if (n >= kLanes && LanesSupported() && StepsFitLanes(h, n))
    return Negative(left) ? LaneSectionSum<true>(left, h, n) : LaneSectionSum<false>(left, h, n);
  return SectionSum(Real{}, 1, n, h, left);
}

} // namespace numerics

#undef NUMERICS_LANES
#else
#include "numerics/trapezoid_steps.h"

namespace numerics {

// No lanes on other processors: the plain loop.
bool LanesBlockTerms(Real, Real, std::uint16_t, double[]) { return false; }
bool LanesSupported() { return false; }
Real LanesSectionSum(Real left, Real h, std::uint16_t n) {
  return steps::SectionSum(Real{}, 1, n, h, left);
}

} // namespace numerics
#endif
