#include <windows.h>

#include <system_error>

#include "platform/replace_file.h"

namespace platform {
namespace {

// A name as Windows takes it: the program's arguments come in the code page
// of the process.
std::wstring Wide(const std::string& name) {
  if (name.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

// The temporary file beside `path`, named after the process so that two
// runs drawing into one folder do not meet.
std::wstring TemporaryPath(const std::string& path) {
  return Wide(path + "." + std::to_string(::GetCurrentProcessId()) + ".tmp");
}

bool Failed(DWORD error, std::string& reason) {
  reason = std::system_category().message(static_cast<int>(error));
  // The system's texts end in a line end of their own.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  return false;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE CreateTemporary(const std::wstring& temporary) {
  return ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk =
        content.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
    content.remove_prefix(written);
  }
  return true;
}

} // namespace

bool CanReplace(const std::string& path, std::string& reason) {
  if (IsFolder(Wide(path))) return Failed(ERROR_DIRECTORY, reason);
  const std::wstring temporary = TemporaryPath(path);
  HANDLE file = CreateTemporary(temporary);
  if (file == INVALID_HANDLE_VALUE) return Failed(::GetLastError(), reason);
  ::CloseHandle(file);
  ::DeleteFileW(temporary.c_str());
  return true;
}

bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason) {
  const std::wstring temporary = TemporaryPath(path);
  HANDLE file = CreateTemporary(temporary);
  if (file == INVALID_HANDLE_VALUE) return Failed(::GetLastError(), reason);
  const bool written = WriteAll(file, content);
  const DWORD write_error = ::GetLastError();
  const bool closed = ::CloseHandle(file) != 0;
  if (!written || !closed) {
    const DWORD error = written ? ::GetLastError() : write_error;
    ::DeleteFileW(temporary.c_str());
    return Failed(error, reason);
  }
  // rename would refuse an existing file here; this replaces it in one step.
  if (!::MoveFileExW(temporary.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    return Failed(error, reason);
  }
  return true;
}

} // namespace platform
