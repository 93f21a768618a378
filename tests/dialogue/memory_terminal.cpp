/*
 * Feeds a program its input from a string and collects what it writes in two others. A break is
 * kept as state: Read raises it at the end of the input, and later reads report it until Start
 * clears it.
 */
#include "memory_terminal.h"

namespace dialogue_test {

platform::Handles MemoryTerminal::Start(platform::BreakWhileWaiting) {
  break_requested_ = false;
  taken = interactive;
  platform::Handles handles;
  handles.interactive = interactive;
  handles.output_collected = !interactive;
  handles.may_read_ahead = !interactive;
  return handles;
}

platform::ReadResult MemoryTerminal::Read(char* into, std::size_t most, int timeout_ms) {
  if (break_requested_) return {platform::ReadStatus::kInterrupted};
  if (input_at == input_.size()) {
    // Only a read that may wait raises the break; ReadIfReady passes a timeout of 0 and gets
    // kTimedOut.
    if (break_at_end && timeout_ms != 0) {
      break_requested_ = true;
      return {platform::ReadStatus::kInterrupted};
    }
    // Input held back for the break ends no read ahead: it is not there yet.
    return {break_at_end ? platform::ReadStatus::kTimedOut : platform::ReadStatus::kEnded};
  }
  std::size_t length = input_.size() - input_at;
  // With 12 bytes left and a piece of 5, large reads get 5, 5 and 2.
  if (length > most) length = most;
  if (length > piece_) length = piece_;
  input_.copy(into, length, input_at);
  input_at += length;
  return {platform::ReadStatus::kGot, length};
}

long MemoryTerminal::Write(platform::Stream stream, const char* data, std::size_t length) {
  if (stream == platform::Stream::kOutput && output_fails) return -1;
  (stream == platform::Stream::kOutput ? out : err).append(data, length);
  return static_cast<long>(length);
}

} // namespace dialogue_test
