#pragma once

// An exact model of the Real operations, kept apart from the implementation:
// each result is the exact value of the operation (a wide integer times a
// power of two, or an integer quotient) rounded once to 40 bits, half up.
// The one place where the working field shows, the dropped alignment bits of
// a subtraction, is stated on the exact value: the difference is rounded up
// to a whole unit of the larger operand's field before that rounding.

#include "real/real.h"

namespace model {

enum class Op { kAdd, kSub, kMul, kDiv };

// The rounded value, or overflow where the program reports error 205.
using Result = real::Rounded;

Result Apply(Op op, real::Real a, real::Real b);

} // namespace model
