#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/replace_file.h"

namespace platform {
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

// A replacement begun: the file at the end of the links, whether it is
// there and its permissions, and the temporary file open beside it.
struct Replacement {
  std::string target;
  bool exists = false;
  mode_t permissions = 0;
  std::string temporary;
  int fd = -1;
};

// Looks at what `path` names (again for each picture: it may have changed)
// and creates the temporary file; false with `reason` set when the file is
// a folder or not a regular one, or the temporary file cannot be made.
bool Begin(const std::string& path, Replacement& replacement, std::string& reason) {
  if (!FollowLinks(path, replacement.target)) return Failed(errno, reason);
  struct stat info {};
  replacement.exists = ::stat(replacement.target.c_str(), &info) == 0;
  if (replacement.exists) {
    if (S_ISDIR(info.st_mode)) return Failed(EISDIR, reason);
    if (!S_ISREG(info.st_mode)) return NotRegular(reason);
    replacement.permissions = info.st_mode & kPermissions;
  }
  replacement.temporary = TemporaryPath(replacement.target);
  replacement.fd = CreateTemporary(replacement.temporary);
  return replacement.fd >= 0 || Failed(errno, reason);
}

} // namespace

bool CanReplace(const std::string& path, std::string& reason) {
  Replacement replacement;
  if (!Begin(path, replacement, reason)) return false;
  ::close(replacement.fd);
  ::unlink(replacement.temporary.c_str());
  return true;
}

bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason) {
  Replacement replacement;
  if (!Begin(path, replacement, reason)) return false;
  const int fd = replacement.fd;
  const std::string& temporary = replacement.temporary;
  const bool kept = !replacement.exists || ::fchmod(fd, replacement.permissions) == 0;
  const bool written = kept && WriteAll(fd, content);
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    const int error = written ? errno : write_error;
    ::unlink(temporary.c_str());
    return Failed(error, reason);
  }
  if (::rename(temporary.c_str(), replacement.target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return Failed(rename_error, reason);
  }
  return true;
}

void TellError(std::string_view message) { WriteAll(2, message); }

} // namespace platform
