#pragma once

// An exact model of the whole dialogue on input from a pipe, kept apart from
// the program's code: the problems read line by line, each number by the
// text model, each area by the exact arithmetic model one operation after
// the other, and the transcript built as one string with the report and exit
// code the program would end with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exact_model.h"
#include "real/real.h"

namespace dialogue_model {

struct Transcript {
  std::string output; // all the program writes on standard output
  int exit_code = 0;
};

// One Real operation of the area's loop, rounded, or its overflow.
using Arithmetic = real::Rounded (*)(model::Op op, real::Real a, real::Real b);

// The exact arithmetic takes microseconds an operation: an area of more than
// `exact_sections` sections may be computed on other operations instead.
struct Speed {
  std::uint32_t exact_sections;
  Arithmetic other;
};

// The dialogue on `input` (standard input a pipe, output not a terminal).
Transcript ModelDialogue(std::string_view input, std::optional<Speed> speed = std::nullopt);

} // namespace dialogue_model
