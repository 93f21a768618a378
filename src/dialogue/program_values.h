#pragma once

#include <cstdint>

#include "real/real.h"

namespace dialogue {

// The program-wide problem, written by ReadProblem and read by the area.
extern real::Real LeftPoint;
extern real::Real RightPoint;
extern std::uint16_t Sections;

} // namespace dialogue
