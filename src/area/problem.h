#pragma once

// A problem of the dialogue and the rules by which its three numbers are
// taken, stated once: for the dialogue, which asks for them, and for the
// batch, which reads them ahead of it and must take the same problems.

#include <cstdint>
#include <utility>

#include "real/real.h"

namespace area {

// The largest count of sections; a larger one is asked for again.
inline constexpr std::int32_t kMostSections = 0xFFFF;

// An interval with left < right, and its count of sections (1..65535).
struct Problem {
  real::Real left;
  real::Real right;
  std::uint16_t sections = 0;
  bool operator==(const Problem&) const = default;
};

// What the rules ask of the numbers' source, `reads`:
//   bool Left(Real& value)               the left point
//   bool Right(Real& value)              the right point
//   void Swapped(Real left, Real right)  the points were exchanged into this order
//   bool Count(std::int32_t& value)      a count of sections
// Left, Right and Count give false where the reads stop (input ended, a number of
// the wrong form, nothing more to be read now): then so does TakeProblem.
//
// The rules: equal points are asked for again, left first; a left point
// greater than the right one is exchanged with it; a count below 0 or above
// kMostSections is asked for again. A count of 0 is taken (it ends the
// dialogue): `sections` 0.
template <typename Reads>
bool TakeProblem(Reads& reads, real::Real& left, real::Real& right, std::uint16_t& sections) {
  left = real::Real{};
  right = real::Real{};
  while (left == right) {
    if (!reads.Left(left) || !reads.Right(right)) return false;
  }
  if (left > right) {
    std::swap(left, right);
    reads.Swapped(left, right);
  }
  std::int32_t count = -1;
  while (count < 0 || count > kMostSections) {
    if (!reads.Count(count)) return false;
  }
  sections = static_cast<std::uint16_t>(count);
  return true;
}

} // namespace area
