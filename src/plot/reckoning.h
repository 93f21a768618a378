#pragma once

// The caption's reckoning of a problem: the exact integral, the rule's own
// error and what the arithmetic added, carried in double-double numbers.
// Private to the picture's files.

#include "plot/plot.h"

namespace plot {

// The caption's numbers: the exact integral (r³ − l³)/3 + (r − l), the
// rule's error (r − l)·h²/6 with h = (r − l)/n (for this curve, whose second
// derivative is 2, the trapezoids exceed the integral by just that) and
// what the arithmetic added to the rule's area: computed − both.
struct Reckoning {
  double integral;
  double rule_error;
  double added;
};

Reckoning ReckoningFor(const Problem& p);

} // namespace plot
