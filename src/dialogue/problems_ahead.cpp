#include "dialogue/problems_ahead.h"

#include <cstdint>

#include "real/real.h"

namespace dialogue {
namespace {

// The reads of a problem's numbers (area::TakeProblem) ahead: the numbers
// as the dialogue's reads will take them, read from `at`; `got` tells why
// the reads stopped.
struct ReadsAhead {
  console::Lookahead at;
  console::NumberAheadResult got = console::NumberAheadResult::kNumber;

  bool Left(real::Real& value) { return Took(console::ReadRealAhead(at, value)); }
  bool Right(real::Real& value) { return Took(console::ReadRealAhead(at, value)); }
  void Swapped(real::Real /*left*/, real::Real /*right*/) {}
  bool Count(std::int32_t& value) { return Took(console::ReadWholeAhead(at, value)); }

  // Keeps how the read went: true for a number.
  bool Took(console::NumberAheadResult result) {
    got = result;
    return got == console::NumberAheadResult::kNumber;
  }
};

} // namespace

bool ProblemsAhead::StartHere() {
  at_ = console_.LookaheadFromHere();
  return at_.has_value();
}

batch::Source::Next ProblemsAhead::NextProblem(area::Problem& problem) {
  if (!at_) return Next::kStop;
  ReadsAhead reads{*at_};
  if (!area::TakeProblem(reads, problem.left, problem.right, problem.sections)) {
    if (reads.got == console::NumberAheadResult::kNotYet) return Next::kNotYet;
    at_.reset();
    return Next::kStop;
  }
  if (problem.sections == 0) {
    at_.reset();
    return Next::kStop;
  }
  at_ = reads.at;
  return Next::kProblem;
}

} // namespace dialogue
