// The four Real operations on any two well-formed operands, held against the
// exact test model: the same result to the last bit, and the area's overflow,
// at the operation's location, exactly where the model overflows. Input: one byte choosing the
// operation, then six bytes for each operand.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "area/area_operations.h"
#include "exact_model.h"
#include "fuzz_support.h"
#include "real/real.h"

namespace {

using real::Real;

[[noreturn]] void Fail(const char* what, model::Op op, Real a, Real b) {
  std::fprintf(stderr, "fuzz_real_arithmetic: %s for op %d, %a and %a\n", what,
               static_cast<int>(op), real::ToDouble(a), real::ToDouble(b));
  std::abort();
}

constexpr report::Location kAt{0x0002, 0x00FF};

Real Program(model::Op op, Real a, Real b) {
  switch (op) {
  case model::Op::kAdd:
    return area::Add(a, b, kAt);
  case model::Op::kSub:
    return area::Sub(a, b, kAt);
  case model::Op::kMul:
    return area::Mul(a, b, kAt);
  case model::Op::kDiv:
    return area::Div(a, b, kAt);
  }
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return -1;
  const auto op = static_cast<model::Op>(data[0] % 4);
  const Real a = fuzz::RealFromBytes(data + 1);
  const Real b = fuzz::RealFromBytes(data + 7);
  const model::Result expected = model::Apply(op, a, b);
  bool overflow = false;
  Real got{};
  try {
    got = Program(op, a, b);
  } catch (const area::AreaOverflow& stop) {
    overflow = true;
    if (stop.at.segment != kAt.segment || stop.at.offset != kAt.offset)
      Fail("an overflow at another location", op, a, b);
  }
  if (expected.overflow) {
    if (!overflow) Fail("no overflow where the model overflows", op, a, b);
    return 0;
  }
  if (overflow) Fail("an overflow where the model has none", op, a, b);
  if (!(got == expected.value) || got.significand != expected.value.significand ||
      got.negative != expected.value.negative) {
    Fail("a result other than the exact model's", op, a, b);
  }
  return 0;
}
