/*
 * Gives the program-wide problem its single storage.
 */
#include "dialogue/program_values.h"

namespace dialogue {

real::Real LeftPoint;
real::Real RightPoint;
// Sixteen unsigned bits hold at most 65535.
std::uint16_t Sections = 0;

} // namespace dialogue
