// Text written to the Windows console (console_output.h).

#include "platform/windows/console_output.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "unicode/utf8.h"

namespace platform::windows {
namespace {

// The bytes of `data` up to its last whole UTF-8 character.
std::size_t WholeCharacters(const char* data, std::size_t length) {
  if (length == 0) return 0;
  const std::size_t start = unicode::utf8::CharStart(data, length - 1);
  if (unicode::utf8::IsContinuation(data[start])) return length; // no lead to wait for
  // If ten bytes end in E2 82, start is 8 and needs is 3; only 2 are there, so 8 is returned and
  // those two stay behind.
  const std::size_t needs =
      1u + unicode::utf8::LeadOf(static_cast<unsigned char>(data[start])).following;
  return length - start < needs ? start : length;
}

} // namespace

bool WriteConsoleText(ConsoleSystem& system, HANDLE console, const char* data, std::size_t length) {
  constexpr std::size_t kPiece = 4096;
  wchar_t wide[kPiece];
  while (length > 0) {
    std::size_t part = length < kPiece ? length : kPiece;
    // A character cut at the piece's end goes into the next piece.
    if (part < length) part = unicode::utf8::CharStart(data, part);
    // Where the step back ends at 0, the full piece is taken after all: a part of 0 would keep the
    // loop going for ever.
    if (part == 0) part = length < kPiece ? length : kPiece;
    // UTF-8 never turns into more UTF-16 units than it has bytes, so a piece of at most kPiece
    // bytes fits `wide`.
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(part), wide,
                                            static_cast<int>(kPiece));
    DWORD written = 0;
    if (count <= 0 || !system.WriteText(console, wide, static_cast<DWORD>(count), &written))
      return false;
    data += part;
    length -= part;
  }
  return true;
}

void GatheredOutput::Begin(ConsoleSystem& system, HANDLE console) {
  // An earlier writer is joined first: the fields below are reset without the lock, and assigning
  // to a std::thread that is still joinable ends the process.
  End();
  system_ = &system;
  console_ = console;
  failed_ = false;
  stop_ = false;
  length_ = 0;
  writer_ = std::thread([this] { WriteInTurn(); });
}

bool GatheredOutput::Add(const char* data, std::size_t length) {
  const std::lock_guard<std::mutex> hold(lock_);
  while (length > 0 && !failed_) {
    if (length_ == sizeof bytes_) WriteOut();
    const std::size_t room = sizeof bytes_ - length_;
    const std::size_t part = length < room ? length : room;
    std::memcpy(bytes_ + length_, data, part);
    length_ += part;
    data += part;
    length -= part;
  }
  return !failed_;
}

bool GatheredOutput::Flush() {
  const std::lock_guard<std::mutex> hold(lock_);
  WriteOut();
  return !failed_;
}

void GatheredOutput::End() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  woken_.notify_one();
  writer_.join();
}

void GatheredOutput::WriteInTurn() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stop_) {
    // The wait lets go of lock_, which is when Add and Flush can get in; while WriteOut writes,
    // they block.
    woken_.wait_for(hold, kGatherMs);
    WriteOut();
  }
  WriteOut();
}

void GatheredOutput::WriteOut() {
  // Once End has set stop_, a cut character is no longer held back, so the thread's last call
  // empties the gathering.
  const std::size_t whole = stop_ ? length_ : WholeCharacters(bytes_, length_);
  if (whole == 0 || failed_) return;
  // The bytes of a failed write are dropped as well, and failed_ stays set until the next Begin.
  if (!WriteConsoleText(*system_, console_, bytes_, whole)) failed_ = true;
  std::memmove(bytes_, bytes_ + whole, length_ - whole);
  length_ -= whole;
}

} // namespace platform::windows
