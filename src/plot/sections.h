#pragma once

// The trapezoids of a problem as the picture draws them: each shaded under
// its top, the slivers between each top and the curve, each trapezoid's
// outline, or one outline where the sections are too narrow to tell apart;
// and the curve. Private to the picture's files.

#include <cstdint>
#include <string>

#include "plot/frame.h"
#include "plot/plot.h"
#include "real/real.h"

namespace plot {

// One corner of the trapezoids: the abscissa index * h + left and the curve
// value there, both in Real as the area formed them.
struct Corner {
  double x;
  double y;
};

Corner CornerAt(std::uint32_t index, real::Real h, real::Real left);

// How many sections one shape of the picture stands for: 1 where each is
// wide enough to be drawn on its own, otherwise so many that the outline of
// their tops has about one corner for each unit of the box's width.
std::uint32_t SectionsPerShape(const Problem& p, const Window& w);

// The trapezoids: shaded as one shape under their tops, then the slivers
// between each top and the curve in a colour of their own (each top lies
// above the curve, which is convex), then each trapezoid's outline. Where
// the sections are too narrow to tell apart, one shape under the outline
// of their tops through every `every`-th corner (and the last).
void AppendSections(std::string& out, const Problem& p, const Window& w, std::uint32_t every);

// The curve across the window.
void AppendCurve(std::string& out, const Window& w);

} // namespace plot
