#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace hostile {
namespace {

// Generous, for sanitized builds on a busy machine; a hang never ends.
constexpr auto kDeadline = std::chrono::seconds(60);

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void Pipe(int fds[2]) { Require(::pipe2(fds, O_CLOEXEC) == 0, "pipe"); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The program runs below the small peak_rss helper, which tells its exit and
// peak memory on fd 3. The helper leads its own process group, so that a
// timeout ends the program too.
struct Child {
  pid_t pid = -1;
  int input = -1;  // keys or bytes for the program
  int output = -1; // what it shows
  int error = -1;
  int report = -1;      // the helper's "exit-code signal peak-rss-kb"
  bool pipe_in = false; // input is closed after the last byte
};

// Sends the steps, collects output until the helper has ended and every
// output is closed, then waits for the helper.
Outcome Exchange(Child& c, const std::vector<Step>& steps) {
  for (const int fd : {c.input, c.output, c.error, c.report}) NonBlocking(fd);
  Outcome o;
  std::string report;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  std::size_t step = 0, sent = 0, searched = 0;
  bool ready = false; // the current step's text has been shown
  char buf[65536];
  while (c.output >= 0 || c.error >= 0 || c.report >= 0) {
    if (!ready && step < steps.size()) {
      const std::size_t at = o.out.find(steps[step].after, searched);
      if (at != std::string::npos) {
        ready = true;
        searched = at + steps[step].after.size();
      }
    }
    if (ready && sent == steps[step].keys.size()) {
      ready = false;
      sent = 0;
      if (++step == steps.size() && c.pipe_in) CloseFd(c.input);
      continue;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      o.timed_out = true;
      break;
    }
    const bool sending = ready && c.input >= 0;
    pollfd fds[4] = {{sending ? c.input : -1, POLLOUT, 0},
                     {c.output, POLLIN, 0},
                     {c.error, POLLIN, 0},
                     {c.report, POLLIN, 0}};
    const int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1);
    if (::poll(fds, 4, ms) < 0) {
      Require(errno == EINTR, "poll");
      continue;
    }
    if (sending && fds[0].revents != 0) {
      const std::string& keys = steps[step].keys;
      const ssize_t n = ::write(c.input, keys.data() + sent, keys.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      // A child that stopped reading has ended or will: the rest is not sent.
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        ready = false;
        step = steps.size();
        CloseFd(c.input);
      }
    }
    int* fd[4] = {nullptr, &c.output, &c.error, &c.report};
    std::string* into[4] = {nullptr, &o.out, &o.err, &report};
    for (int k = 1; k < 4; ++k) {
      if (*fd[k] < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(*fd[k], buf, sizeof buf);
      if (n > 0) {
        into[k]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseFd(*fd[k]); // end of file; EIO on a terminal nobody holds
      }
    }
  }
  for (int* fd : {&c.input, &c.output, &c.error, &c.report}) CloseFd(*fd);

  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) break;
    Require(r == 0 || errno == EINTR, "waitpid");
    if (o.timed_out || std::chrono::steady_clock::now() > deadline) {
      o.timed_out = true;
      ::kill(-c.pid, SIGKILL);
      ::waitpid(c.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  if (!o.timed_out &&
      std::sscanf(report.c_str(), "%d %d %ld", &o.exit_code, &o.signal, &o.peak_rss_kb) != 3) {
    o.exit_code = -1;
  }
  return o;
}

} // namespace

Outcome RunProgram(std::string_view input) {
  int in[2], out[2], err[2], report[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  Pipe(report);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);

  // The test ignores SIGPIPE (a child may stop reading early); the child gets
  // the default dispositions back.
  ::signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  char helper[] = PEAK_RSS_BINARY;
  char program[] = TRAPEZOID_BINARY;
  char* argv[] = {helper, program, nullptr};
  Child c;
  const int spawned = posix_spawn(&c.pid, helper, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  for (const int fd : {in[0], out[1], err[1], report[1]}) ::close(fd);
  if (spawned != 0) {
    errno = spawned;
    Require(false, "posix_spawn " PEAK_RSS_BINARY);
  }
  c.input = in[1];
  c.output = out[0];
  c.error = err[0];
  c.report = report[0];
  c.pipe_in = true;
  return Exchange(c, {Step{"", std::string(input)}});
}

Outcome RunOnTerminal(const std::vector<Step>& steps, unsigned short columns) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  Require(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0, "pseudo-terminal");
  char name[128];
  Require(::ptsname_r(master, name, sizeof name) == 0, "ptsname");
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  ::ioctl(master, TIOCSWINSZ, &size);
  termios before{};
  Require(::tcgetattr(master, &before) == 0, "tcgetattr");

  int err[2], report[2];
  Pipe(err);
  Pipe(report);
  ::signal(SIGPIPE, SIG_IGN);
  char helper[] = PEAK_RSS_BINARY;
  char program[] = TRAPEZOID_BINARY;
  char* argv[] = {helper, program, nullptr};
  Child c;
  c.pid = ::fork();
  Require(c.pid >= 0, "fork");
  if (c.pid == 0) {
    // A session of its own with the terminal as its controlling terminal.
    ::setsid();
    const int slave = ::open(name, O_RDWR);
    if (slave < 0) ::_exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(err[1], 2);
    ::dup2(report[1], 3);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::execv(helper, argv);
    ::_exit(127);
  }
  ::close(err[1]);
  ::close(report[1]);
  c.input = ::dup(master);
  c.output = master;
  c.error = err[0];
  c.report = report[0];
  // The settings are read through a second handle: Exchange closes its own.
  const int look = ::dup(master);
  Outcome o = Exchange(c, steps);
  termios after{};
  o.terminal_restored = ::tcgetattr(look, &after) == 0 && after.c_iflag == before.c_iflag &&
                        after.c_oflag == before.c_oflag && after.c_cflag == before.c_cflag &&
                        after.c_lflag == before.c_lflag &&
                        std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0;
  ::close(look);
  return o;
}

std::string Describe(const Outcome& o) {
  std::string s = "exit " + std::to_string(o.exit_code);
  if (o.signal != 0) s += ", signal " + std::to_string(o.signal);
  if (o.timed_out) s += ", timed out";
  if (!o.terminal_restored) s += ", terminal settings not restored";
  s += ", peak RSS " + std::to_string(o.peak_rss_kb) + " KB\nstdout (escaped, last part): ";
  const std::size_t from = o.out.size() > 2000 ? o.out.size() - 2000 : 0;
  for (const char c : o.out.substr(from)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      s += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", u);
      s += esc;
    }
  }
  s += "\nstderr: " + o.err.substr(0, 4000);
  return s;
}

} // namespace hostile
