#include <windows.h>

#include <string>

#include "platform/replace_file.h"

namespace platform {
namespace {

// A rename that fails because another program holds the file (a viewer, a
// virus scanner, an indexer) is tried again this many times, this far apart,
// before the failure is told: such a hold is over within about a second.
constexpr int kMoveTries = 10;
constexpr DWORD kMoveWaitMs = 100;

// The attributes a replaced file keeps (read-only is refused beforehand:
// such a file cannot be replaced).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// "A device which does not exist was specified" (ERROR_NO_SUCH_DEVICE,
// which not every SDK names).
constexpr DWORD kNoSuchDevice = 433;

// UTF-8 text in UTF-16, as Windows takes a name (the program's arguments
// reach it in UTF-8) or a message for the console.
std::wstring Utf16(std::string_view name) {
  if (name.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

// The system's text in UTF-8, whatever the code page.
std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
  return narrow;
}

// The temporary file beside `path`, named after the process so that two
// runs drawing into one folder do not meet. `path` is no device name (see
// IsDeviceName), and the temporary name keeps its part before the first
// point, so it is none either.
std::wstring TemporaryPath(const std::wstring& path) {
  return path + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
}

bool Failed(DWORD error, std::string& reason) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  reason = length > 0 ? Utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  ::LocalFree(text);
  // The system's texts end in a full stop (in some languages an ideographic
  // one) and a line end of their own.
  constexpr std::string_view kIdeographicStop = "\u3002";
  for (;;) {
    if (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                            reason.back() == '.' || reason.back() == ' '))
      reason.pop_back();
    else if (reason.ends_with(kIdeographicStop))
      reason.resize(reason.size() - kIdeographicStop.size());
    else
      return false;
  }
}

bool NotRegular(std::string& reason) {
  reason = kNotRegular;
  return false;
}

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// Whether the last part of `path` is a name Windows keeps for a device (CON,
// NUL, COM1, ...), which names the device in any folder and with any
// extension ("nul.svg"); blanks before the extension do not count.
bool IsDeviceName(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  std::wstring upper(name);
  for (wchar_t& c : upper) c = Upper(c);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (upper == device) return true;
  // COM0 to COM9 and LPT0 to LPT9, the superscript digits one to three too.
  if (upper.size() != 4 || (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0))
    return false;
  const wchar_t digit = upper[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
         digit == L'\u00B3';
}

// What `path` names, links followed: `target` is the file at their end (the
// path as given when there is none yet) and `attributes` its attributes
// (INVALID_FILE_ATTRIBUTES when missing). False with `reason` set when it
// is a device, a pipe, a folder or cannot be looked at.
bool Look(const std::string& path, std::wstring& target, DWORD& attributes, std::string& reason) {
  target = Utf16(path);
  attributes = INVALID_FILE_ATTRIBUTES;
  if (IsDeviceName(target)) return NotRegular(reason);
  // No access asked for: this opens what a viewer holds, and a pipe or a
  // device without acting on it. Folders open only with backup semantics.
  HANDLE file =
      ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A name that is there but opens as no file at all: a socket (to
    // wine) or a reparse point the system cannot follow.
    if (error == kNoSuchDevice || error == ERROR_CANT_ACCESS_FILE) return NotRegular(reason);
    if (error != ERROR_FILE_NOT_FOUND) return Failed(error, reason);
    // Missing, but a link there would be replaced itself: one whose end is
    // missing is refused.
    const DWORD own = ::GetFileAttributesW(target.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return Failed(error, reason);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const DWORD info_error = known ? 0 : ::GetLastError();
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = ::GetFinalPathNameByHandleW(file, resolved.data(),
                                               static_cast<DWORD>(resolved.size()),
                                               VOLUME_NAME_DOS)) >= resolved.size())
    resolved.resize(length + 1);
  ::CloseHandle(file);
  if (!disk) return NotRegular(reason);
  if (!known) return Failed(info_error, reason);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Failed(ERROR_DIRECTORY, reason);
  // Windows does not rename over a read-only file: refused now rather than
  // at every picture.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Failed(ERROR_ACCESS_DENIED, reason);
  attributes = info.dwFileAttributes;
  if (length > 0) target.assign(resolved.data(), length);
  return true;
}

HANDLE CreateTemporary(const std::wstring& temporary, DWORD attributes) {
  return ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes,
                       nullptr);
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

// Whether a failed rename may succeed in a moment: the file is held open by
// another program.
bool HeldByAnother(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// rename would refuse an existing file here; this replaces it in one step.
bool Move(const std::wstring& from, const std::wstring& to, DWORD& error) {
  for (int tries = 1;; ++tries) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = ::GetLastError();
    if (tries == kMoveTries || !HeldByAnother(error)) return false;
    ::Sleep(kMoveWaitMs);
  }
}

} // namespace

bool CanReplace(const std::string& path, std::string& reason) {
  std::wstring target;
  DWORD attributes = 0;
  if (!Look(path, target, attributes, reason)) return false;
  const std::wstring temporary = TemporaryPath(target);
  HANDLE file = CreateTemporary(temporary, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Failed(::GetLastError(), reason);
  ::CloseHandle(file);
  ::DeleteFileW(temporary.c_str());
  return true;
}

bool ReplaceWhole(const std::string& path, std::string_view content, std::string& reason) {
  // Looked at again for each picture: what stands there may have changed.
  std::wstring target;
  DWORD old = 0;
  if (!Look(path, target, old, reason)) return false;
  const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKeptAttributes;
  const std::wstring temporary = TemporaryPath(target);
  HANDLE file = CreateTemporary(temporary, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Failed(::GetLastError(), reason);
  const bool written = WriteAll(file, content);
  const DWORD write_error = ::GetLastError();
  const bool closed = ::CloseHandle(file) != 0;
  if (!written || !closed) {
    const DWORD error = written ? ::GetLastError() : write_error;
    ::DeleteFileW(temporary.c_str());
    return Failed(error, reason);
  }
  DWORD error = 0;
  if (!Move(temporary, target, error)) {
    ::DeleteFileW(temporary.c_str());
    return Failed(error, reason);
  }
  return true;
}

void TellError(std::string_view message) {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // A console shows UTF-16 whatever its code page; elsewhere the bytes go
  // as they are.
  if (::GetConsoleMode(error, &mode)) {
    const std::wstring wide = Utf16(message);
    DWORD written = 0;
    ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!message.empty()) {
    DWORD written = 0;
    if (!::WriteFile(error, message.data(), static_cast<DWORD>(message.size()), &written,
                     nullptr) ||
        written == 0)
      return;
    message.remove_prefix(written);
  }
}

} // namespace platform
