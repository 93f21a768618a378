// The processor count on POSIX systems.

#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

unsigned ProcessorsAvailable() {
#ifdef CPU_COUNT
  // Where the system keeps an affinity mask (taskset, cgroups' cpusets).
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

} // namespace platform
