// The arguments on POSIX systems: bytes as the caller gave them, taken as
// UTF-8 like every other text of the program.

#include "platform/arguments.h"

namespace platform {

Arguments::Arguments(int argc, char** argv) : count_(argc), values_(argv) {}

} // namespace platform
