#pragma once

// The caption below the axes: the problem, its step, the area as printed
// and as computed, the exact integral, the rule's error and what the
// arithmetic added, each line also the picture's description. Private to
// the picture's files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/plot.h"

namespace plot {

// The caption's lines, also the picture's description.
struct Caption {
  std::string problem;  // the points and the count
  std::string step;     // the step h
  std::string area;     // the area as the dialogue wrote it
  std::string computed; // the area in full
  std::string integral; // the exact integral
  std::string rule;     // the rule's error
  std::string added;    // what the arithmetic added
  std::string narrow;   // what the one outline stands for, if drawn

  // The lines in their order; an empty one is left out.
  std::array<const std::string*, 8> Lines() const {
    return {&problem, &step, &area, &computed, &integral, &rule, &added, &narrow};
  }
};

// The caption of `p`, drawn with one outline through every `every`-th
// corner where `every` is above 1.
Caption CaptionFor(const Problem& p, std::uint32_t every);

// "1 section", "3 sections".
void AppendCount(std::string& out, std::uint32_t sections);

// The caption below the axes' names, one line below the other.
void AppendCaption(std::string& svg, const Caption& c);

// Where the caption's last line ends: a line's height below its baseline.
double CaptionEnd(const Caption& c);

} // namespace plot
