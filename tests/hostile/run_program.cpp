#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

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
  // Its own process group, so that a timeout ends the program too.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // The program runs below the small peak_rss helper, which tells its exit
  // and peak memory on fd 3.
  char helper[] = PEAK_RSS_BINARY;
  char program[] = TRAPEZOID_BINARY;
  char* argv[] = {helper, program, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, helper, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    errno = spawned;
    Require(false, "posix_spawn " PEAK_RSS_BINARY);
  }
  CloseFd(report[1]);
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  Outcome o;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  std::size_t written = 0;
  if (input.empty()) CloseFd(in[1]);
  char buf[65536];
  while (in[1] >= 0 || out[0] >= 0 || err[0] >= 0) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      o.timed_out = true;
      break;
    }
    pollfd fds[3] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1);
    if (::poll(fds, 3, ms) < 0) {
      Require(errno == EINTR, "poll");
      continue;
    }
    if (in[1] >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A child that stopped reading has ended or will: the rest is not sent.
      if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) CloseFd(in[1]);
    }
    for (int k = 1; k < 3; ++k) {
      int& fd = k == 1 ? out[0] : err[0];
      if (fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        (k == 1 ? o.out : o.err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseFd(fd);
      }
    }
  }
  CloseFd(in[1]);
  CloseFd(out[0]);
  CloseFd(err[0]);

  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    Require(r == 0 || errno == EINTR, "wait4");
    if (o.timed_out || std::chrono::steady_clock::now() > deadline) {
      o.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  // The helper has ended, so its report is complete.
  char text[64] = {};
  const ssize_t n = o.timed_out ? 0 : ::read(report[0], text, sizeof text - 1);
  CloseFd(report[0]);
  if (n > 0 && std::sscanf(text, "%d %d %ld", &o.exit_code, &o.signal, &o.peak_rss_kb) != 3) {
    o.exit_code = -1;
  }
  return o;
}

std::string Describe(const Outcome& o) {
  std::string s = "exit " + std::to_string(o.exit_code);
  if (o.signal != 0) s += ", signal " + std::to_string(o.signal);
  if (o.timed_out) s += ", timed out";
  s += ", peak RSS " + std::to_string(o.peak_rss_kb) + " KB\nstdout (escaped): ";
  for (const char c : o.out.substr(0, 2000)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      s += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", u);
      s += esc;
    }
  }
  if (o.out.size() > 2000) s += "...";
  s += "\nstderr: " + o.err.substr(0, 4000);
  return s;
}

} // namespace hostile
