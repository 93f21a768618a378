// The terminal's reads ahead of the lines, from a pipe or a file: into the
// ring that the line reader takes them from, and given back at the end.

#include <cstdint>
#include <string_view>

#include "terminal/plain_io.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

namespace terminal {

bool Terminal::MayReadAhead() const { return state_->handles.may_read_ahead; }

InputPosition Terminal::Position() const { return state_->ring.Position(); }

bool Terminal::Behind(InputPosition at) const { return state_->ring.Behind(at); }

ReadAheadResult Terminal::ReadAhead() {
  State& s = *state_;
  InputRing& ring = s.ring;
  if (!MayReadAhead() || s.input_ended || ring.read_ahead_ended) return ReadAheadResult::kEnded;
  char* const into = ring.ReadAheadInto();
  if (into == nullptr) return ReadAheadResult::kNotNow;
  const platform::ReadResult read = streams_.ReadIfReady(into, kInputChunk);
  switch (read.status) {
  case platform::ReadStatus::kGot:
    ring.ReadAhead(read.length);
    return ReadAheadResult::kRead;
  case platform::ReadStatus::kTimedOut:
  case platform::ReadStatus::kInterrupted:
    return ReadAheadResult::kNotNow;
  case platform::ReadStatus::kFailed:
    ring.ReadAheadEnded(Fault::kInputFailed);
    return ReadAheadResult::kEnded;
  case platform::ReadStatus::kEnded:
    break;
  }
  ring.ReadAheadEnded(Fault::kNone);
  return ReadAheadResult::kEnded;
}

std::string_view Terminal::BytesReadFrom(InputPosition& at) const {
  return state_->ring.BytesReadFrom(at);
}

void Terminal::GiveBackReadAhead() {
  const std::uint64_t ahead = state_->ring.GiveBack();
  if (ahead > 0) streams_.SeekInputBack(ahead);
}

} // namespace terminal
