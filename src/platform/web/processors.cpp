// In a web page the program has one thread, the page's own: threads there
// would need memory shared between workers, and so special headers from the
// server.

#include "platform/processors.h"

namespace platform {

unsigned ProcessorsAvailable() { return 1; }

} // namespace platform
