#pragma once

namespace platform {

// The processors this process may run on: its CPU affinity where the system
// tells it, else the processors online; at least 1.
unsigned ProcessorsAvailable();

} // namespace platform
