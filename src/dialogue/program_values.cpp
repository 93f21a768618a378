/*
 * Gives storage to the current problem shared by ReadProblem and Run.
 */
#include "dialogue/program_values.h"

namespace dialogue {

numerics::Real LeftPoint;
numerics::Real RightPoint;
// A count of 0 ends Run's loop.
std::uint16_t Sections = 0;

} // namespace dialogue
