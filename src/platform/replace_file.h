#pragma once

// Replacing a file as one step, so that a reader never sees half of it: the
// new content goes to a temporary file in the same folder, which then takes
// the file's name. One implementation for each platform.

#include <string>
#include <string_view>

namespace platform {

// Whether `path` can be replaced: its folder takes a new file and the path
// is not a folder. On false, `reason` tells why.
bool CanReplace(const std::string& path, std::string& reason);

// Writes `content` to `path` through a temporary file and a rename. On
// false, `reason` tells why; the temporary file is removed and `path` is as
// it was.
bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason);

} // namespace platform
