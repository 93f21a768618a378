#pragma once

// Where the slivers are too thin to see, one section magnified below the
// caption: the section whose curve is least steep, its chord drawn level
// and the curve below it. Private to the picture's files.

#include <cstdint>
#include <string>

#include "plot/frame.h"
#include "plot/plot.h"
#include "plot/sections.h"

namespace plot {

// The section the magnified view shows: the one where the curve is least
// steep (its sliver is widest across), its number and its two corners.
struct Section {
  std::uint32_t index;
  Corner a;
  Corner b;
};

Section InsetSection(const Problem& p);

// Whether the slivers are too thin to see where the curve and the outlines
// leave them uncovered, so that `section` is shown magnified.
bool ShowsInset(const Problem& p, const Window& w, const Section& section);

// The magnified section below the caption from `top`, kInsetHeight high:
// its heading, then a panel with its chord drawn level and the curve below
// it.
void AppendInset(std::string& out, const Section& section, const Window& w, double top);

} // namespace plot
