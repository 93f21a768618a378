#pragma once

// Replacing a file as one step, so that a reader never sees half of it: the
// new content goes to a temporary file in the same folder, which then takes
// the file's name. A name that is a symbolic link is followed to the file at
// its end, which is the one replaced (the link stays); only a regular file
// is ever replaced, never a device, a pipe or a socket. One implementation
// for each platform.

#include <string>
#include <string_view>

namespace platform {

// The reason given for an existing file that is not a regular one.
inline constexpr std::string_view kNotRegular = "not a regular file";

// Whether `path` can be replaced: the file at the end of its links is
// missing or a regular file, and its folder takes a new file. On false,
// `reason` tells why (kNotRegular for a device, a pipe or a socket); nothing
// is left behind.
bool CanReplace(const std::string& path, std::string& reason);

// Writes `content` to the file at the end of `path`'s links through a
// temporary file and a rename; a file replaced keeps its permissions. On
// false, `reason` tells why; the temporary file is removed and the file is
// as it was.
bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason);

// Writes `message` (UTF-8) on standard error as it is, its line end too.
void TellError(std::string_view message);

} // namespace platform
