// The lanes' kernel, one copy for each lane width. Not a header of its own:
// each width's source file includes it once, after defining
//   AREA_LANES_TARGET    the attribute naming the instructions the kernel
//                        may use (empty where the compiler's are enough),
//   AREA_LANE_COUNT      the lanes of a vector, 4 or 8,
//   AREA_BLOCKS_AT_ONCE  the blocks whose terms are added at once,
// and it defines, in that file's anonymous namespace, KernelSectionSum,
// KernelBlockTerms and KernelFusedMultiplyAdd. Each copy is compiled with
// its own instructions, so that none of them leaks into code that runs
// before the processor has been asked.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "area/trapezoid_lanes_fallback.h"
#include "real/real.h"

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
//    2^(E + 2), at most 49 bits: the double sum is exact. A cut of 53 bits or
//    more (the field drops all of t) clears t's whole fraction and leaves at
//    most a value below |t|, so below a's field unit: far from a's rounding
//    ties, so that RHA40 of the double sum is a, as the field gives. The
//    lanes clamp the cut to 63, as processors differ on larger shift counts.
// 3. RHA40 of a double p is (bits(p) + 2^12) & ~(2^13 - 1): the 13 bits below
//    the 40th are rounded away on the bit pattern, a carry moving into the
//    exponent by itself.
// 4. For x = a * b or a + b the double result p = RN(x) and its exact error
//    e = x - p (a fused multiply-add, or the two-operation error of an
//    ordered sum) decide RHA40(x) without a wider type: the points where RHA40
//    changes value (the ties) are doubles, so x and p lie between the same two
//    ties or p is the upper one of them; if |x| < |p|, the double next to p
//    toward zero lies between the same ties as x. So RHA40(x) is RHA40 of p,
//    or of p one step toward zero when e points toward zero. A multiply-add
//    that is not fused gives e = 0 and wrong ties: the lanes run only where
//    it is fused, and check that once before they are first used; and no
//    product written on its own is fused into a sum (-ffp-contract=off).
// 5. No Real overflow is met inside a block whose abscissae all lie below
//    2^62 and whose i * h stay below 2^62 (checked once, at i = n): then every
//    square, curve value and sum of two is at most about 2^125. A stretch of
//    blocks with a larger abscissa, and the stretch after it (whose first
//    left end it holds), are computed again by the Real operations, which
//    raise runtime error 205 at the right operation. Where |left| and n * h
//    are below 2^60, every abscissa is below 2^61 and the check is left out.
//    Below the range, an abscissa or square that the Real operations make +0
//    keeps a tiny value here, but then it is below 2^-128 and 1 plus it
//    rounds to exactly 1 either way.
// 6. The left end of section i is formed as (i - 1) * h + left, by the same
//    operations as the right end of section i - 1: the same bits. So each
//    abscissa and its curve value are formed once and serve both sections.
//    With left >= 0 (and h >= 0) the abscissae do not decrease, each step
//    being monotone, so neither do the curve values: the right end's is the
//    larger operand of their sum.
// 7. The running sum term + sum stays one operation after the other, in
//    section order, on the sum's significand S (exponent fixed). While the
//    sum keeps its exponent and is the larger operand, item 2 with the field
//    a multiple of 2^8 gives the new significand S + floor(w + 1/2), w the
//    term in units of S's last bit. That step is never negative, and it is
//    2^40 or more for a term with a larger exponent: so a stretch of terms
//    whose steps keep S below 2^40 met neither a carry nor a larger term, and
//    its steps are added at once. The lanes form floor(w + 1/2) from the
//    double v = RN(w + 1/2), which has the same floor (w has at most 40
//    significant bits: v is exact from w >= 2^-14 on, and below that both
//    floors are 0), capped at 2^41 (beyond S either way), and add the floors
//    as doubles: whole numbers whose sums stay below 2^53 are exact in any
//    order. The term is half the sum of two curve values, exactly (a
//    halving drops no bit), so w is that sum times half the scale. Anything
//    else (the first term, a carry into the next exponent, a term with a
//    larger exponent, an overflow) goes through the Real addition.
// 8. The width of the vectors (four or eight lanes) changes none of this:
//    items 1 to 4 hold lane by lane, item 6 takes the abscissa before a
//    block from the last lane of the block before, whatever its width, and
//    item 7 adds a stretch of at most 64 steps of at most 2^41 each (below
//    2^47 together), whole numbers whose sum is the same in any order. A
//    wider block only makes the stretches that items 5 and 7 hand to the
//    Real operations longer.

// Each width's file takes its own copy of all that follows, in its own
// anonymous namespace: the definitions here are no shared header's.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace area {

namespace {

using namespace lane_fallback;

#define AREA_LANES [[gnu::always_inline]] inline AREA_LANES_TARGET

typedef double Lanes __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::int64_t LaneBits __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::uint64_t LaneWords __attribute__((vector_size(8 * AREA_LANE_COUNT)));
typedef std::int32_t LaneHalves __attribute__((vector_size(8 * AREA_LANE_COUNT)));

constexpr int kLanes = AREA_LANE_COUNT;
// Blocks of kLanes sections whose terms are added to the running sum at once.
constexpr int kBlocksAtOnce = AREA_BLOCKS_AT_ONCE;

// A double's 13 significand bits below a Real's 40, and half of their unit.
constexpr std::int64_t kBelowReal = (std::int64_t{1} << 13) - 1;
constexpr std::int64_t kHalfReal = std::int64_t{1} << 12;
// Everything of a double but its sign.
constexpr std::int64_t kMagnitude = ~(std::int64_t{1} << 63);
constexpr int kDoubleFractionBits = 52;
// The working field's bits below a double's top bit: a value's field unit is
// 2^(E - 47), its last significand bit's 2^(E - 52); cutting to the field
// clears (exponent distance + 5) bits of the smaller operand.
constexpr std::int32_t kFieldBelowFraction = kDoubleFractionBits - (real::kFieldBits - 1);
// The largest shift count every processor takes alike.
constexpr std::int32_t kLargestCut = 63;

// The abscissae below which no square, curve value or sum of two reaches the
// Real limit.
constexpr double kAbscissaLimit = 0x1p62;

template <typename To, typename From> AREA_LANES To As(From x) { return __builtin_bit_cast(To, x); }

// a * b + c in each lane, rounded once.
AREA_LANES Lanes Fma(Lanes a, Lanes b, Lanes c) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = __builtin_fma(a[k], b[k], c[k]);
  return r;
}

// The operations that x86 has as single instructions are written as such:
// the compiler otherwise merges a choice with the rounding before it into
// several instructions under masks or blends, and takes a vector's floors
// apart into single values. (The 512-bit ones work in every lane of a mask,
// which asks nothing of the lanes outside it.)
//   Max, Min  the larger and the smaller of two values that are not NaN
//   Floor     the largest whole number not above x
//   Less      the lanes where a < b: with the 512-bit instructions a mask
//             register, elsewhere a vector of all ones there
//   LessOne   a bit pattern less one in those lanes: one subtraction under
//             the mask (a vector of all ones from a mask register takes two
//             more instructions), or an addition of the vector
#if AREA_LANE_COUNT == 8 && (defined(__x86_64__) || defined(__i386__))
AREA_LANES Lanes Max(Lanes a, Lanes b) { return _mm512_mask_max_pd(a, 0xFF, a, b); }
AREA_LANES Lanes Min(Lanes a, Lanes b) { return _mm512_mask_min_pd(a, 0xFF, a, b); }
AREA_LANES Lanes Floor(Lanes x) { return _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_FLOOR); }
using Lower = __mmask8;
AREA_LANES Lower Less(Lanes a, Lanes b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
AREA_LANES LaneBits LessOne(LaneBits bits, Lower lower) {
  const __m512i x = As<__m512i>(bits);
  return As<LaneBits>(_mm512_mask_sub_epi64(x, lower, x, _mm512_set1_epi64(1)));
}
#else
#if defined(__x86_64__) || defined(__i386__)
AREA_LANES Lanes Max(Lanes a, Lanes b) { return _mm256_max_pd(a, b); }
AREA_LANES Lanes Min(Lanes a, Lanes b) { return _mm256_min_pd(a, b); }
AREA_LANES Lanes Floor(Lanes x) { return _mm256_floor_pd(x); }
#else
// Lane by lane, each with a comparison of its own, so that each is one
// instruction (a whole-vector choice is taken apart by some compilers).
AREA_LANES Lanes Max(Lanes a, Lanes b) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = a[k] < b[k] ? b[k] : a[k];
  return r;
}
AREA_LANES Lanes Min(Lanes a, Lanes b) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = b[k] < a[k] ? b[k] : a[k];
  return r;
}
AREA_LANES Lanes Floor(Lanes x) {
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = __builtin_floor(x[k]);
  return r;
}
#endif
using Lower = LaneBits;
AREA_LANES Lower Less(Lanes a, Lanes b) { return a < b; }
AREA_LANES LaneBits LessOne(LaneBits bits, Lower lower) { return bits + lower; }
#endif

AREA_LANES LaneHalves Max(LaneHalves a, LaneHalves b) { return a < b ? b : a; }
AREA_LANES LaneHalves Min(LaneHalves a, LaneHalves b) { return b < a ? b : a; }

// Whether any lane of a mask is set.
AREA_LANES bool Any(LaneBits mask) {
  std::int64_t any = 0;
  for (int k = 0; k < kLanes; ++k) any |= mask[k];
  return any != 0;
}

// The sum of a vector's lanes, whole numbers whose sum is below 2^53 (so
// exact in any order).
AREA_LANES std::uint64_t WholeTotal(Lanes wholes) {
  double total = 0;
  for (int k = 0; k < kLanes; ++k) total += wholes[k];
  return static_cast<std::uint64_t>(total);
}

// 1, 2, ..., kLanes.
AREA_LANES Lanes FirstIndices() {
  Lanes index;
  for (int k = 0; k < kLanes; ++k) index[k] = k + 1;
  return index;
}

// RHA40 of p, or of p one step toward zero in the lanes of `toward_zero`.
AREA_LANES Lanes Round(Lanes p, Lower toward_zero) {
  // The half added first: only the step toward zero waits for the error.
  return As<Lanes>(LessOne(As<LaneBits>(p) + kHalfReal, toward_zero) & ~kBelowReal);
}

// RHA40 of p.
AREA_LANES Lanes Round(Lanes p) { return As<Lanes>((As<LaneBits>(p) + kHalfReal) & ~kBelowReal); }

// The Real product of two values whose product is not negative.
AREA_LANES Lanes Product(Lanes a, Lanes b) {
  const Lanes p = a * b;
  const Lanes e = Fma(a, b, -p);
  return Round(p, Less(e, Lanes{}));
}

// The Real sum of two values that are not negative, `larger` not below
// `smaller`.
AREA_LANES Lanes OrderedSum(Lanes larger, Lanes smaller) {
  const Lanes s = larger + smaller;
  // s - larger is exact, and the exact error smaller - (s - larger) is
  // negative where the double sum is above the exact one.
  return Round(s, Less(smaller, s - larger));
}

// The Real sum of two values that are not negative.
AREA_LANES Lanes PositiveSum(Lanes a, Lanes b) { return OrderedSum(Max(a, b), Min(a, b)); }

// The mask that cuts a value to the working field of one `distance` binary
// exponents above it (nothing cut but the 5 bits below a Real where the
// distance is not positive).
AREA_LANES LaneWords FieldCut(LaneBits distance) {
  // The distances are far below 2^31, so 32-bit limits are the 64-bit ones
  // (the upper halves stay 0).
  const LaneHalves no_cut = As<LaneHalves>(LaneBits{} + kFieldBelowFraction);
  const LaneHalves largest = As<LaneHalves>(LaneBits{} + kLargestCut);
  const LaneHalves cut = Min(Max(As<LaneHalves>(distance) + no_cut, no_cut), largest);
  return ~LaneWords{} << As<LaneWords>(cut);
}

// The Real sum of any two values: each operand cut to the other's working
// field (item 2).
AREA_LANES Lanes AlignedSum(Lanes a, Lanes b) {
  const LaneBits exponent_a =
      As<LaneBits>(As<LaneWords>(As<LaneBits>(a) & kMagnitude) >> kDoubleFractionBits);
  const LaneBits exponent_b =
      As<LaneBits>(As<LaneWords>(As<LaneBits>(b) & kMagnitude) >> kDoubleFractionBits);
  const LaneWords aligned_a = As<LaneWords>(a) & FieldCut(exponent_b - exponent_a);
  const LaneWords aligned_b = As<LaneWords>(b) & FieldCut(exponent_a - exponent_b);
  return Round(As<Lanes>(aligned_a) + As<Lanes>(aligned_b));
}

// All ones where |x| is 2^62 or more.
AREA_LANES LaneBits Outside(Lanes x) {
  return As<Lanes>(As<LaneBits>(x) & kMagnitude) >= kAbscissaLimit;
}

// The curve at the abscissae index * h + left of `kBlocks` blocks (with a
// negative left, the sums mix signs), and which of them leave the range in
// which these are the Real results. Each step for all blocks before the
// next: their chains of dependent operations then overlap.
struct Curve {
  Lanes y;
  LaneBits outside;
};

// Each block of a group in turn, the loop unrolled.
#define AREA_EACH_BLOCK _Pragma("GCC unroll 8") for (int b = 0; b < kBlocks; ++b)

template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES void CurveAt(const Lanes (&index)[kBlocks], Lanes h, Lanes left,
                        Curve (&curve)[kBlocks]) {
  Lanes x[kBlocks];
  AREA_EACH_BLOCK x[b] = Product(index[b], h);
  if constexpr (kNegativeLeft) {
    AREA_EACH_BLOCK x[b] = AlignedSum(x[b], left);
  } else {
    AREA_EACH_BLOCK x[b] = PositiveSum(x[b], left);
  }
  Lanes square[kBlocks];
  AREA_EACH_BLOCK square[b] = Product(x[b], x[b]);
  AREA_EACH_BLOCK {
    curve[b].y = PositiveSum(square[b], Lanes{} + 1.0);
    curve[b].outside = kMayLeave ? Outside(x[b]) : LaneBits{};
  }
}

// The curve at the abscissa before each of a block's right ends: the lanes
// moved up by one, the first taking the last of the block before.
template <std::size_t... kLane>
AREA_LANES Lanes Before(Lanes y_before, Lanes y_right, std::index_sequence<kLane...>) {
  return __builtin_shufflevector(y_before, y_right, (kLanes - 1 + kLane)...);
}

// The sums of the two curve values of a block's sections (twice their mean
// heights), from the curve at their right ends and at the abscissae before
// those (only the last of which is a left end). With a left end that is not
// negative, the right end's curve value is the larger (item 6).
template <bool kNegativeLeft> AREA_LANES Lanes Heights(Lanes y_before, Lanes y_right) {
  const Lanes y_left = Before(y_before, y_right, std::make_index_sequence<kLanes>());
  if constexpr (kNegativeLeft) return PositiveSum(y_left, y_right);
  return OrderedSum(y_right, y_left);
}

// The running sum by its significand (item 7).
struct RunningSum {
  std::uint64_t significand; // 2^40 while the sum is 0, so nothing fits
  int exponent;              // exponent byte; 0 while the sum is 0
  double scale;              // 2^(168 - exponent): a term times this is in units of the last bit
};

RunningSum Running(real::Real sum) {
  if (sum.exponent == 0) return {real::kSignificandLimit, 0, 0.0};
  const auto scale_bits = static_cast<std::uint64_t>(real::kUnitExponent - sum.exponent + 1023)
                          << kDoubleFractionBits;
  return {sum.significand, sum.exponent, std::bit_cast<double>(scale_bits)};
}

real::Real Value(const RunningSum& sum) {
  if (sum.exponent == 0) return real::Real{};
  return real::Real{sum.significand, static_cast<std::uint8_t>(sum.exponent), false};
}

// One term added the Real way, for whatever the significand does not cover.
void AddByReal(RunningSum& sum, double term) { sum = Running(TermAddedByReal(term, Value(sum))); }

// Steps from 2^41 on are all beyond the significand: capped there.
constexpr double kStepCap = 0x1p41;

// Each section's step floor(w + 1/2) in units of the sum's last bit (item
// 7), from the sums of its two curve values and half the scale.
AREA_LANES Lanes Steps(Lanes heights, Lanes half_scale) {
  return Floor(Min(Fma(heights, half_scale, Lanes{} + 0.5), Lanes{} + kStepCap));
}

// The significand's limit 2^40 as a double.
constexpr double kSignificandUnits = static_cast<double>(real::kSignificandLimit);

// A stretch of terms added to the sum one after the other, each by its step
// where that keeps the significand below 2^40 (the sum's scale may change
// from one term to the next), or else the Real way.
void AddEach(RunningSum& sum, const Lanes heights[], int blocks) {
  for (int b = 0; b < blocks; ++b) {
    for (int k = 0; k < kLanes; ++k) {
      const double term = heights[b][k] * 0.5;
      // term * scale is exact; RN(w + 1/2) has the floor of w + 1/2 (item 7).
      const double v = term * sum.scale + 0.5;
      if (v < kSignificandUnits) {
        const std::uint64_t next = sum.significand + static_cast<std::uint64_t>(v);
        if (next < real::kSignificandLimit) {
          sum.significand = next;
          continue;
        }
      }
      AddByReal(sum, term);
    }
  }
}

// The terms of `kBlocks` blocks added to the sum: all steps at once where
// they keep the significand below 2^40, or one by one.
template <int kBlocks> AREA_LANES void AddTerms(RunningSum& sum, const Lanes (&heights)[kBlocks]) {
  const Lanes half_scale = Lanes{} + sum.scale * 0.5;
  // At most 64 steps of at most 2^41: their sums are exact.
  Lanes steps = {};
  AREA_EACH_BLOCK steps += Steps(heights[b], half_scale);
  const std::uint64_t total = WholeTotal(steps);
  if (sum.significand + total < real::kSignificandLimit) [[likely]] {
    sum.significand += total;
    return;
  }
  AddEach(sum, heights, kBlocks);
}

// The sections first..first + kLanes * kBlocks - 1 added to the sum. `index`
// holds the first block's right-end indices and `before` the curve at the
// abscissae before them (only the last of which is a left end); both move
// on past the last block.
template <int kBlocks, bool kNegativeLeft, bool kMayLeave>
AREA_LANES void AddBlocks(RunningSum& sum, Curve& before, Lanes& index, Lanes h_lanes,
                          Lanes left_lanes, int first, real::Real h, real::Real left) {
  Lanes indices[kBlocks];
  AREA_EACH_BLOCK indices[b] = index + static_cast<double>(b * kLanes);
  Curve right[kBlocks];
  CurveAt<kBlocks, kNegativeLeft, kMayLeave>(indices, h_lanes, left_lanes, right);
  Lanes heights[kBlocks];
  LaneBits outside = before.outside;
  AREA_EACH_BLOCK {
    heights[b] = Heights<kNegativeLeft>(b == 0 ? before.y : right[b - 1].y, right[b].y);
    outside |= right[b].outside;
  }
  before = right[kBlocks - 1];
  index += double{kBlocks * kLanes};
  if (Any(outside)) [[unlikely]] {
    sum = Running(SectionsAddedByReal(Value(sum), static_cast<std::uint16_t>(first),
                                      static_cast<std::uint16_t>(first + kBlocks * kLanes - 1), h,
                                      left));
    return;
  }
  AddTerms(sum, heights);
}

// `kMayLeave` where an abscissa may leave the range (item 5), so that each
// block checks them.
template <bool kNegativeLeft, bool kMayLeave>
AREA_LANES_TARGET real::Real SectionSumByLanes(real::Real left, real::Real h, std::uint16_t n) {
  const Lanes h_lanes = Lanes{} + real::ToDouble(h);
  const Lanes left_lanes = Lanes{} + real::ToDouble(left);
  // The curve at abscissa 0, the first section's left end.
  Curve before[1];
  CurveAt<1, kNegativeLeft, kMayLeave>({Lanes{}}, h_lanes, left_lanes, before);
  Lanes index = FirstIndices();
  RunningSum sum = Running(real::Real{});
  int first = 1; // the first section not yet added
  constexpr int kAtOnce = kBlocksAtOnce * kLanes;
  for (; first + kAtOnce - 1 <= int{n}; first += kAtOnce)
    AddBlocks<kBlocksAtOnce, kNegativeLeft, kMayLeave>(sum, before[0], index, h_lanes, left_lanes,
                                                       first, h, left);
  for (; first + kLanes - 1 <= int{n}; first += kLanes)
    AddBlocks<1, kNegativeLeft, kMayLeave>(sum, before[0], index, h_lanes, left_lanes, first, h,
                                           left);
  if (first <= int{n})
    sum = Running(SectionsAddedByReal(Value(sum), static_cast<std::uint16_t>(first), n, h, left));
  return Value(sum);
}

// The sum of sections 1..n (n >= kLanes), with `may_leave` where an abscissa
// may leave the range of item 5.
real::Real KernelSectionSum(real::Real left, real::Real h, std::uint16_t n, bool may_leave) {
  if (Negative(left))
    return may_leave ? SectionSumByLanes<true, true>(left, h, n)
                     : SectionSumByLanes<true, false>(left, h, n);
  return may_leave ? SectionSumByLanes<false, true>(left, h, n)
                   : SectionSumByLanes<false, false>(left, h, n);
}

template <bool kNegativeLeft>
AREA_LANES bool BlockTerms(Lanes index, Lanes h_lanes, Lanes left_lanes, double terms[]) {
  // The block of right ends before this one, and this one.
  Curve curve[2];
  CurveAt<2, kNegativeLeft, true>({index - double{kLanes}, index}, h_lanes, left_lanes, curve);
  if (curve[0].outside[kLanes - 1] != 0 || Any(curve[1].outside)) return false;
  const Lanes block = Heights<kNegativeLeft>(curve[0].y, curve[1].y) * 0.5;
  for (int k = 0; k < kLanes; ++k) terms[k] = block[k];
  return true;
}

// The mean heights of sections first..first + kLanes - 1 (first >= 1, every
// i * h below 2^62) as the lanes form them, or false where an abscissa
// leaves the range.
AREA_LANES_TARGET bool KernelBlockTerms(real::Real left, real::Real h, std::uint16_t first,
                                        double terms[]) {
  const Lanes index = FirstIndices() + static_cast<double>(first - 1);
  const Lanes h_lanes = Lanes{} + real::ToDouble(h);
  const Lanes left_lanes = Lanes{} + real::ToDouble(left);
  return Negative(left) ? BlockTerms<true>(index, h_lanes, left_lanes, terms)
                        : BlockTerms<false>(index, h_lanes, left_lanes, terms);
}

// Whether the multiply-add is fused: (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60, whose
// last term is the error of the double product, and 0 where the multiply-add
// is a multiplication and an addition.
AREA_LANES_TARGET bool KernelFusedMultiplyAdd() {
  volatile double operand = 1.0 + 0x1p-30; // not known to the compiler
  const Lanes a = Lanes{} + operand;
  const Lanes error = Fma(a, a, -(a * a));
  return !Any(error != 0x1p-60);
}

#undef AREA_EACH_BLOCK
#undef AREA_LANES

} // namespace

} // namespace area
// NOLINTEND(misc-definitions-in-headers)
