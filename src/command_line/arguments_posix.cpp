// The arguments on POSIX systems: bytes as the caller gave them, taken as
// UTF-8 like every other text of the program.

#include "command_line/arguments.h"

namespace command_line {

Arguments::Arguments(int argc, char** argv) : count_(argc), values_(argv) {}

} // namespace command_line
