// Faults a terminal never gives on its own, put into the built program by
// preloading this library (glibc's dynamic loader): with TRAPEZOID_FAULT_EINTR
// naming calls ("tcsetattr,pselect"), every other call of each named one
// fails with EINTR before it does anything, the first of them included, as
// a signal handled at that moment would end it; with TRAPEZOID_FAULT_WRITE
// set to a text, the first write to standard output holding that text, and
// every write to it after, fails with EIO, as on a terminal gone away; with
// TRAPEZOID_FAULT_RENAME set, every rename fails with EBUSY, as onto a file
// that is a mount point (a file bound into a container).
// Only the program itself is faulted, not the helper that runs it.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using TcsetattrCall = int (*)(int, int, const termios*);
using PselectCall = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using RenameCall = int (*)(const char*, const char*);

// Read once at load, before any signal handler of the program may call in.
struct Faults {
  TcsetattrCall tcsetattr = nullptr;
  PselectCall pselect = nullptr;
  WriteCall write = nullptr;
  RenameCall rename = nullptr;
  bool tcsetattr_eintr = false;
  bool pselect_eintr = false;
  const char* write_fails_at = nullptr;
  bool rename_fails = false;
};

Faults gFaults;
// The calls so far of each (also from signal handlers: hence atomic).
std::atomic<unsigned> gTcsetattrCalls{0};
std::atomic<unsigned> gPselectCalls{0};
std::atomic<bool> gOutputGone{false};

bool Names(const char* list, std::string_view call) {
  const std::string_view names(list);
  for (std::size_t from = 0; from <= names.size();) {
    std::size_t to = names.find(',', from);
    if (to == std::string_view::npos) to = names.size();
    if (names.substr(from, to - from) == call) return true;
    from = to + 1;
  }
  return false;
}

__attribute__((constructor)) void ReadFaults() {
  gFaults.tcsetattr = reinterpret_cast<TcsetattrCall>(::dlsym(RTLD_NEXT, "tcsetattr"));
  gFaults.pselect = reinterpret_cast<PselectCall>(::dlsym(RTLD_NEXT, "pselect"));
  gFaults.write = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
  gFaults.rename = reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "rename"));
  if (std::strcmp(program_invocation_short_name, "trapezoid") != 0) return;
  if (const char* eintr = std::getenv("TRAPEZOID_FAULT_EINTR")) {
    gFaults.tcsetattr_eintr = Names(eintr, "tcsetattr");
    gFaults.pselect_eintr = Names(eintr, "pselect");
  }
  gFaults.write_fails_at = std::getenv("TRAPEZOID_FAULT_WRITE");
  gFaults.rename_fails = std::getenv("TRAPEZOID_FAULT_RENAME") != nullptr;
}

// Every other call faulted, starting with the first.
bool Interrupted(bool asked, std::atomic<unsigned>& calls) {
  if (!asked || calls.fetch_add(1) % 2 != 0) return false;
  errno = EINTR;
  return true;
}

} // namespace

extern "C" int tcsetattr(int fd, int when, const termios* settings) {
  if (Interrupted(gFaults.tcsetattr_eintr, gTcsetattrCalls)) return -1;
  return gFaults.tcsetattr(fd, when, settings);
}

extern "C" int pselect(int n, fd_set* readable, fd_set* writable, fd_set* failed,
                       const timespec* limit, const sigset_t* mask) {
  if (Interrupted(gFaults.pselect_eintr, gPselectCalls)) return -1;
  return gFaults.pselect(n, readable, writable, failed, limit, mask);
}

extern "C" ssize_t write(int fd, const void* data, size_t length) {
  const char* at = gFaults.write_fails_at;
  if (fd == 1 && at != nullptr && !gOutputGone.load()) {
    const std::string_view text(static_cast<const char*>(data), length);
    gOutputGone.store(text.find(at) != std::string_view::npos);
  }
  if (fd == 1 && gOutputGone.load()) {
    errno = EIO;
    return -1;
  }
  return gFaults.write(fd, data, length);
}

extern "C" int rename(const char* from, const char* to) {
  if (gFaults.rename_fails) {
    errno = EBUSY;
    return -1;
  }
  return gFaults.rename(from, to);
}
