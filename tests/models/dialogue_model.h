#pragma once

// An exact model of the whole dialogue on input from a pipe, kept apart from
// the program's code: the problems read line by line, each number by the
// text model, each area by the exact arithmetic model one operation after
// the other, and the transcript built as one string with the report and exit
// code the program would end with.

#include <cstdint>
#include <string>
#include <string_view>

namespace dialogue_model {

struct Transcript {
  std::string output; // all the program writes on standard output
  int exit_code = 0;
};

// The dialogue on `input` (standard input a pipe, output not a terminal).
// Areas whose loops together would pass `section_budget` sections are not
// modelled: then `modelled` is false and the transcript stops there.
struct Modelled {
  Transcript transcript;
  bool modelled = true;
};
Modelled ModelDialogue(std::string_view input, std::uint32_t section_budget = 0xFFFFFFFF);

} // namespace dialogue_model
