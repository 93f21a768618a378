#pragma once

#include <cstdint>

#include "numerics/real.h"

namespace dialogue {

// The program-wide problem, written by ReadProblem and read by the area.
extern numerics::Real LeftPoint;
extern numerics::Real RightPoint;
extern std::uint16_t Sections;

} // namespace dialogue
