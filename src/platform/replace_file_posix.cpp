/*
 * Replaces a file by writing a temporary one beside it and renaming that over the path, so opening
 * the path gives the old content or the new. CanReplace tries only the creation and removes the
 * temporary file again. Both turn the errno of the failing step into the reason's text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/replace_file.h"

namespace platform {
namespace {

// The temporary file beside `path`, named after the process so that two
// runs drawing into one folder do not meet.
std::string TemporaryPath(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + ".tmp";
}

bool Failed(int error, std::string& reason) {
  reason = std::generic_category().message(error);
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the temporary file, or -1 with errno set.
int CreateTemporary(const std::string& temporary) {
  int fd = -1;
  do {
    // O_TRUNC empties a leftover file of the same name.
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
    // A write may take only part: 4 of 10 bytes leaves 6 for the next pass.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

bool CanReplace(const std::string& path, std::string& reason) {
  if (IsFolder(path)) return Failed(EISDIR, reason);
  const std::string temporary = TemporaryPath(path);
  const int fd = CreateTemporary(temporary);
  if (fd < 0) return Failed(errno, reason);
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason) {
  const std::string temporary = TemporaryPath(path);
  const int fd = CreateTemporary(temporary);
  if (fd < 0) return Failed(errno, reason);
  const bool written = WriteAll(fd, content);
  // Kept before close, which may overwrite errno.
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    // With everything written, the failure is close's own and errno still holds it.
    const int error = written ? errno : write_error;
    ::unlink(temporary.c_str());
    return Failed(error, reason);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Read before unlink, which may change errno.
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return Failed(rename_error, reason);
  }
  return true;
}

} // namespace platform
