// The program's Real operations for the model of the dialogue's long areas.
// Built without the fuzzer's coverage (fuzz/CMakeLists.txt): they run tens
// of thousands of times for one input, and how the model gets its numbers
// is no guide to new inputs. The operations are always inlined, so the
// program's own calls keep theirs.

#include "fuzz_support.h"

namespace fuzz {

real::Rounded ProgramOperation(model::Op op, real::Real a, real::Real b) {
  switch (op) {
  case model::Op::kAdd:
    return real::RoundedAdd(a, b);
  case model::Op::kSub:
    return real::RoundedSub(a, b);
  case model::Op::kMul:
    return real::RoundedMul(a, b);
  case model::Op::kDiv:
    return real::RoundedDiv(a, b);
  }
  return {};
}

} // namespace fuzz
