#pragma once

// The problems ahead of the dialogue's reads, read through the console's
// reads ahead (console::LookaheadFromHere, ReadRealAhead, ReadWholeAhead)
// by the rules by which the dialogue asks for them (area::TakeProblem): the
// batch's source.

#include <optional>

#include "area/problem.h"
#include "batch/batch.h"
#include "console/console.h"

namespace dialogue {

class ProblemsAhead final : public batch::Source {
 public:
  explicit ProblemsAhead(console::Console& console) : console_(console) {}

  bool StartHere() override;
  // kStop also where the dialogue will stop with an error (the end of
  // input, a number of the wrong form) or end (a count of 0).
  Next NextProblem(area::Problem& problem) override;

 private:
  console::Console& console_;
  std::optional<console::Lookahead> at_; // while reading ahead
};

} // namespace dialogue
