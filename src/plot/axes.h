#pragma once

// The axes of the plot box: ticks at round numbers, their labels, and the
// axes' names. Private to the picture's files.

#include <string>

#include "plot/frame.h"

namespace plot {

// The ticks and labels of both axes for the window `w`, the labels left of
// and below the box, and the axes' names.
void AppendAxes(std::string& out, const Window& w);

} // namespace plot
