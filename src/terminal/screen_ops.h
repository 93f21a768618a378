#pragma once

// What the line editor asks of the screen: text at the cursor, a few cursor
// moves and erasing (platform/terminal_io.h says each). A terminal that
// takes escape sequences is sent them as bytes (escape_echo.h); a console
// that takes none draws them through its own calls, in the platform's
// file; a model of the screen renders them for the tests.

#include "platform/terminal_io.h"

namespace terminal {

using ScreenOps = platform::ScreenOps;

} // namespace terminal
