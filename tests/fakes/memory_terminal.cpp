/*
 * Plays the terminal from strings and flags that a test sets, logging calls as they come. Both
 * reads go through Take, which hands out input in pieces and, at its end, picks the status from
 * the flags. A break raised by a read or a failed write makes later reads return kInterrupted
 * until Start clears it.
 */
#include "memory_terminal.h"

#include <string>

namespace fakes {

std::string MemoryTerminal::TakeOut() {
  std::string shown = out.substr(out_taken_);
  // Only the mark moves; `out` keeps the whole output.
  out_taken_ = out.size();
  return shown;
}

std::size_t MemoryTerminal::Count(std::string_view call) const {
  std::size_t count = 0;
  // Matches by prefix, so "Read" also counts "ReadIfReady".
  for (const std::string& entry : log) count += entry.starts_with(call) ? 1 : 0;
  return count;
}

platform::Handles MemoryTerminal::Start(platform::BreakWhileWaiting) {
  log.emplace_back("Start");
  // The input position, the log and output_failed_ carry over a second Start.
  break_requested_ = false;
  taken = interactive;
  platform::Handles handles;
  handles.interactive = interactive;
  handles.output_collected = !interactive;
  handles.may_read_ahead = !interactive;
  return handles;
}

platform::ReadResult MemoryTerminal::Read(char* into, std::size_t most, int timeout_ms) {
  log.emplace_back("Read");
  return Take(into, most, timeout_ms);
}

platform::ReadResult MemoryTerminal::ReadIfReady(char* into, std::size_t most) {
  log.emplace_back("ReadIfReady");
  return Take(into, most, 0);
}

platform::ReadResult MemoryTerminal::Take(char* into, std::size_t most, int timeout_ms) {
  if (break_requested_) return {platform::ReadStatus::kInterrupted};
  if (input_at == input_.size()) {
    // Checked before the break, so a failure wins when both flags are set.
    if (input_fails_at_end) return {platform::ReadStatus::kFailed};
    if (break_at_end && timeout_ms != 0) {
      break_requested_ = true;
      return {platform::ReadStatus::kInterrupted};
    }
    // Input held back for the break, or still to be typed, ends no read
    // ahead: it is not there yet.
    const bool later = break_at_end || input_open;
    return {later && timeout_ms == 0 ? platform::ReadStatus::kTimedOut
                                     : platform::ReadStatus::kEnded};
  }
  std::size_t length = input_.size() - input_at;
  if (length > most) length = most;
  if (length > piece_) length = piece_;
  input_.copy(into, length, input_at);
  input_at += length;
  return {platform::ReadStatus::kGot, length};
}

long MemoryTerminal::Write(platform::Stream stream, const char* data, std::size_t length) {
  const bool output = stream == platform::Stream::kOutput;
  log.push_back((output ? "Write out " : "Write err ") + std::to_string(length));
  // A write passes whole or not at all: with a limit of 20, 15 bytes pass, then 6 fail. After that
  // output_failed_ refuses even a write that would fit.
  if (output && output_fails && (output_failed_ || out.size() + length > output_before_failing)) {
    break_requested_ = break_requested_ || break_with_failed_output;
    output_failed_ = true;
    return -1;
  }
  (output ? out : err).append(data, length);
  return static_cast<long>(length);
}

void MemoryTerminal::SeekInputBack(std::uint64_t bytes) {
  log.push_back("SeekInputBack " + std::to_string(bytes));
  // `bytes` must not exceed input_at, as the subtraction is unsigned.
  input_at -= static_cast<std::size_t>(bytes);
}

void MemoryTerminal::Restore() {
  log.emplace_back("Restore");
  taken = false;
}

bool MemoryTerminal::Suspend() {
  log.emplace_back("Suspend");
  return suspends;
}

} // namespace fakes
