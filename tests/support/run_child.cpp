// Runs a program as its own child, writes the child's process id and a line
// end to file descriptor 3 once it is started, and "exit-code signal
// peak-rss-kb typed-left" once it has ended (typed-left: on a
// terminal, the bytes typed that nothing has read, as a shell would find
// them; else 0). The child is forked from this small
// process, so its peak resident set is its own and not that of the test that
// started this one.
//   run_child [--background] IGNORED PROGRAM [ARGS...]
// IGNORED is a comma-separated list of signal numbers the program starts
// with ignored (may be empty); all others start with their defaults.
//
// On a terminal this is a tiny job-control shell: the program runs as the
// foreground job, so that Ctrl-Z really stops it; then "[stopped]" is shown,
// and the job is continued in the foreground once a line has been read.
// With --background the job starts in the background, as after `&`, while
// this shell has the terminal in settings of its own line editor (no echo,
// no line editing), as a shell back at its prompt has; its own settings go
// back when it gives the terminal to the job.

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The signals a test may send to the whole group; this process outlives them.
constexpr int kSurvived[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE};

void SetIgnored(const char* list) {
  while (*list != '\0') {
    char* end = nullptr;
    const long number = std::strtol(list, &end, 10);
    if (end == list) return;
    ::signal(static_cast<int>(number), SIG_IGN);
    list = *end == ',' ? end + 1 : end;
  }
}

// The peak resident set in kilobytes: the unit of ru_maxrss, but for macOS,
// which counts bytes.
long PeakKilobytes(const rusage& usage) {
#if defined(__APPLE__)
  return static_cast<long>(usage.ru_maxrss / 1024);
#else
  return static_cast<long>(usage.ru_maxrss);
#endif
}

} // namespace

int main(int argc, char** argv) {
  const bool background = argc > 1 && std::strcmp(argv[1], "--background") == 0;
  if (background) {
    --argc;
    ++argv;
  }
  if (argc < 3) return 2;
  const bool job_control = ::isatty(0) == 1;
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  for (const int s : kSurvived) ::signal(s, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN); // so that the terminal may be taken back
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  termios own{};
  const bool editing_prompt = background && job_control && ::tcgetattr(0, &own) == 0;
  if (editing_prompt) {
    termios prompt = own;
    prompt.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ::tcsetattr(0, TCSANOW, &prompt);
  }

  const pid_t job = ::fork();
  if (job < 0) return 2;
  if (job == 0) {
    if (job_control) {
      ::setpgid(0, 0);
      if (!background) ::tcsetpgrp(0, ::getpid());
    }
    ::close(3);
    for (const int s : kSurvived) ::signal(s, SIG_DFL);
    ::signal(SIGTTOU, SIG_DFL);
    SetIgnored(argv[1]);
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  if (job_control) {
    ::setpgid(job, job);
    if (!background) ::tcsetpgrp(0, job);
  }
  ::dprintf(3, "%d\n", static_cast<int>(job));
  int status = 0;
  rusage usage{};
  for (;;) {
    if (::wait4(job, &status, job_control ? WUNTRACED : 0, &usage) < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    if (!WIFSTOPPED(status)) break;
    ::tcsetpgrp(0, ::getpgrp());
    static constexpr char kStopped[] = "[stopped]\n";
    if (::write(1, kStopped, sizeof kStopped - 1) < 0) return 2;
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    if (editing_prompt) ::tcsetattr(0, TCSANOW, &own);
    ::tcsetpgrp(0, job);
    ::kill(-job, SIGCONT);
  }
  int typed_left = 0;
  if (job_control) {
    ::tcsetpgrp(0, ::getpgrp());
    if (::ioctl(0, FIONREAD, &typed_left) != 0) typed_left = -1;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ::dprintf(3, "%d %d %ld %d\n", code, signal, PeakKilobytes(usage), typed_left);
  return 0;
}
