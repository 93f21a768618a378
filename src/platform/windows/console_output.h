#pragma once

// Text written to the Windows console: as UTF-16, whatever its code pages,
// and gathered where standard input is no console.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "platform/windows/console_system.h"

namespace platform::windows {

// Writes UTF-8 text to a console as UTF-16, in pieces of whole characters.
bool WriteConsoleText(ConsoleSystem& system, HANDLE console, const char* data, std::size_t length);

// Standard output in the console while standard input is no console (a
// file of problems shown in the console): each call of the console's costs
// about as much as a short line's text, so the statements are gathered and
// written by a thread of their own every kGatherMs, or at once when the
// gathering is full; everything gathered is written before anything goes
// to standard error and at the end. The screen shows the same text, at
// most kGatherMs later.
class GatheredOutput {
 public:
  static constexpr auto kGatherMs = std::chrono::milliseconds(10);

  GatheredOutput() = default;
  ~GatheredOutput() { End(); }
  GatheredOutput(const GatheredOutput&) = delete;
  GatheredOutput& operator=(const GatheredOutput&) = delete;

  void Begin(ConsoleSystem& system, HANDLE console);
  bool Running() const { return writer_.joinable(); }
  // Gathers the bytes: false once a write of them failed.
  bool Add(const char* data, std::size_t length);
  // Writes out what is gathered now: false once a write of it failed.
  bool Flush();
  // Everything written, the thread ended.
  void End();

 private:
  void WriteInTurn();
  // With lock_ held. A character cut at the end waits for the rest of it.
  void WriteOut();

  ConsoleSystem* system_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
  std::mutex lock_;
  std::condition_variable woken_;
  bool stop_ = false;
  bool failed_ = false;
  std::size_t length_ = 0;
  char bytes_[16384];
  std::thread writer_;
};

} // namespace platform::windows
