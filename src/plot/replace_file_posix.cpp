#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "plot/replace_file.h"

namespace plot {
namespace {

// Links followed before the name counts as a loop, as the system's own
// limit is at least this (SYMLOOP_MAX).
constexpr int kMostLinks = 40;

// The permission bits a replaced file keeps (not set-user-ID and the like,
// which a file written by this program must not gain).
constexpr mode_t kPermissions = S_IRWXU | S_IRWXG | S_IRWXO;

// The temporary file beside `path`, named after the process so that two
// runs drawing into one folder do not meet.
std::string TemporaryPath(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + ".tmp";
}

bool Failed(int error, std::string& reason) {
  reason = std::generic_category().message(error);
  return false;
}

bool NotRegular(std::string& reason) {
  reason = kNotRegular;
  return false;
}

// The name at the end of `path`'s symbolic links: `path` itself when it is
// no link (or missing), else each link's content, taken from the link's own
// folder when it is relative. False with errno set for a loop or a link
// that cannot be read.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  std::string content(256, '\0');
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    ssize_t length = 0;
    while ((length = ::readlink(target.c_str(), content.data(), content.size())) >= 0 &&
           static_cast<std::size_t>(length) == content.size())
      content.resize(2 * content.size());
    if (length < 0) return false;
    const std::string_view next(content.data(), static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    if ((!next.empty() && next.front() == '/') || slash == std::string::npos)
      target = next;
    else
      target = target.substr(0, slash + 1).append(next);
  }
  errno = ELOOP;
  return false;
}

// What stands at `target` (links followed): false with `reason` set when it
// is a folder or not a regular file; `exists` tells whether there is a file.
bool Replaceable(const std::string& target, bool& exists, struct stat& info, std::string& reason) {
  exists = ::stat(target.c_str(), &info) == 0;
  if (!exists) return true;
  if (S_ISDIR(info.st_mode)) return Failed(EISDIR, reason);
  if (!S_ISREG(info.st_mode)) return NotRegular(reason);
  return true;
}

// Creates the temporary file, or -1 with errno set.
int CreateTemporary(const std::string& temporary) {
  int fd = -1;
  do {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

bool CanReplace(const std::string& path, std::string& reason) {
  std::string target;
  if (!FollowLinks(path, target)) return Failed(errno, reason);
  bool exists = false;
  struct stat info {};
  if (!Replaceable(target, exists, info, reason)) return false;
  const std::string temporary = TemporaryPath(target);
  const int fd = CreateTemporary(temporary);
  if (fd < 0) return Failed(errno, reason);
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason) {
  // Looked at again for each picture: what stands there may have changed.
  std::string target;
  if (!FollowLinks(path, target)) return Failed(errno, reason);
  bool exists = false;
  struct stat old {};
  if (!Replaceable(target, exists, old, reason)) return false;
  const std::string temporary = TemporaryPath(target);
  const int fd = CreateTemporary(temporary);
  if (fd < 0) return Failed(errno, reason);
  const bool kept = !exists || ::fchmod(fd, old.st_mode & kPermissions) == 0;
  const bool written = kept && WriteAll(fd, content);
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    const int error = written ? errno : write_error;
    ::unlink(temporary.c_str());
    return Failed(error, reason);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return Failed(rename_error, reason);
  }
  return true;
}

void TellError(std::string_view message) { WriteAll(2, message); }

} // namespace plot
