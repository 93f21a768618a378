// The processor count on Windows.

#include "platform/processors.h"

#include <windows.h>

#include <bit>

namespace platform {

unsigned ProcessorsAvailable() {
  // The process's affinity mask (start /affinity, a job object's limit).
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

} // namespace platform
