// For the terminal layer's link check alone (cmake/layers.cmake): the
// terminal ends the program at a break through EndProgram, which the console
// defines, the one call that still goes up. This stands in for it there, so
// that the check refuses every other call up; it goes once the end of the
// program reaches the top as a value.

#include <cstdlib>

#include "report/runtime_error.h"

namespace report {

void EndProgram(int exit_code) { std::exit(exit_code); }

} // namespace report
