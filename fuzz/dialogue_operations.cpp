// The program's Real operations for the model of the dialogue's long areas.
// Built without the fuzzer's coverage (fuzz/CMakeLists.txt): they run tens
// of thousands of times for one input, and how the model gets its numbers
// is no guide to new inputs. The operations are always inlined, so the
// program's own calls keep theirs.

#include "fuzz_support.h"

namespace fuzz {

numerics::Rounded ProgramOperation(model::Op op, numerics::Real a, numerics::Real b) {
  switch (op) {
  case model::Op::kAdd:
    return numerics::RoundedAdd(a, b);
  case model::Op::kSub:
    return numerics::RoundedSub(a, b);
  case model::Op::kMul:
    return numerics::RoundedMul(a, b);
  case model::Op::kDiv:
    return numerics::RoundedDiv(a, b);
  }
  return {};
}

} // namespace fuzz
