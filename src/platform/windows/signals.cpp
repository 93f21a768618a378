// Holding the signals on Windows: there are none to hold, as the console's
// break comes on a thread of its own.

#include "platform/signals.h"

namespace platform {

SignalsHeld::SignalsHeld() = default;

// Nothing to put back; a body of its own, as the POSIX one has.
SignalsHeld::~SignalsHeld() {}

} // namespace platform
