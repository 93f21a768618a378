// Runs a program (argv[1], its arguments after it) as its own child and
// writes "exit-code signal peak-rss-kb" to file descriptor 3. The child is
// forked from this small process, so its peak resident set is its own and
// not that of the test that started this one.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const pid_t pid = ::fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    ::close(3);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 2;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ::dprintf(3, "%d %d %ld\n", code, signal, usage.ru_maxrss);
  return 0;
}
