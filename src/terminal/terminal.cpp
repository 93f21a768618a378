// The terminal, the same on every platform: lines, the output block and
// the break's end, over the platform's standard handles; the reads ahead of
// the lines in read_ahead.cpp, the line editor's keys and screen in
// edited_line.cpp.
//
// On a terminal the platform keeps it in one of two settings of its own
// from Start to the end: quiet between lines (no echo and no line editing by
// the terminal, so a key typed while the program is busy is shown once, by
// the line editor at the prompt that takes it; Ctrl-C still raises the
// break, which the next read or output acts on), and raw while a line is
// edited (every key reaches the editor, in order). Every way out puts the
// terminal's own settings back.

#include "terminal/terminal.h"

#include <cstddef>

#include "report/end.h"
#include "terminal/plain_io.h"
#include "terminal/terminal_state.h"

namespace terminal {

bool WriteDirect(platform::StandardStreams& streams, platform::Stream stream, const char* data,
                 std::size_t length) {
  while (length > 0) {
    const long n = streams.Write(stream, data, length);
    if (n < 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

Terminal::Terminal(platform::TerminalIo& io)
    : io_(io), streams_(io.Streams()), modes_(io.Modes()), breaks_(io.Breaks()), state_(new State) {
}

Terminal::~Terminal() { delete state_; }

void Terminal::Start(platform::BreakWhileWaiting on_break) {
  // A fresh start forgets everything of an earlier run in the same process:
  // input read ahead, ended input, a half-decoded key, the line and prompt.
  delete state_;
  state_ = nullptr;
  state_ = new State;
  state_->handles = io_.Start(on_break);
}

bool Terminal::WriteOut(platform::Stream stream, const char* data, std::size_t length,
                        bool act_on_break) {
  if (!act_on_break) return terminal::WriteDirect(streams_, stream, data, length);
  while (length > 0) {
    ActOnBreak();
    const long n = streams_.Write(stream, data, length);
    if (n < 0) {
      ActOnBreak(); // a break that came with the failure wins
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes out the collected block, emptied first, so that a break acted on
// after it cannot write it again; false when the output failed. Acting on a
// break, it does so once all of the block is written, so that every byte
// collected before the break goes out before the break's note.
bool Terminal::WriteBlock(bool act_on_break) {
  if (state_->block.failed) return false;
  const ByteWriter quietly{[](void* terminal, const char* data, std::size_t length) {
                             return static_cast<Terminal*>(terminal)->WriteOut(
                                 platform::Stream::kOutput, data, length, false);
                           },
                           this};
  const bool written = terminal::WriteBlock(state_->block, quietly);
  if (act_on_break) ActOnBreak(); // also when it came with the failure
  return written;
}

void Terminal::ActOnBreak() {
  if (breaks_.BreakRequested()) EndByBreak();
}

void Terminal::EndByBreak() { throw report::End{report::End::Kind::kBreak}; }

void Terminal::FinishBreak() {
  breaks_.BeginBreakEnd();
  GiveBackReadAhead();
  WriteBlock(false); // what was written before the break comes first
  const auto note = [this](platform::Stream stream) {
    const bool echoed = breaks_.EchoedBreak(stream);
    return WriteOut(stream, echoed ? "\r\n" : "^C\r\n", echoed ? 2 : 4, false);
  };
  if (!note(platform::Stream::kOutput)) note(platform::Stream::kError);
  Restore();
}

// Refills the input bytes from standard input, once the collected output is
// written (nothing waits unwritten while the program waits for input). The
// end of input ends input; so does a failed read or a failed write of the
// output, kept as the fault, so that ended input can never loop.
Terminal::Fill Terminal::FillInput(int timeout_ms) {
  State& s = *state_;
  if (s.input_ended) return Fill::kEnded;
  if (!WriteBlock(true)) {
    s.fault = Fault::kOutputFailed;
    s.input_ended = true;
    return Fill::kEnded;
  }
  // What was read ahead is taken as the read would have given it, after the
  // same write of the block.
  if (s.ring.TakeReadAhead()) {
    streams_.ReadAheadTaken(s.ring.end);
    return Fill::kGot;
  }
  if (s.ring.read_ahead_ended) {
    s.fault = s.ring.read_ahead_fault;
    s.input_ended = true;
    return Fill::kEnded;
  }
  const platform::ReadResult read = streams_.Read(s.ring.ReadInto(), kInputChunk, timeout_ms);
  ActOnBreak();
  switch (read.status) {
  case platform::ReadStatus::kGot:
    s.ring.Read(read.length);
    return Fill::kGot;
  case platform::ReadStatus::kTimedOut:
    return Fill::kTimedOut;
  case platform::ReadStatus::kInterrupted:
    return Fill::kInterrupted;
  case platform::ReadStatus::kFailed:
    s.fault = Fault::kInputFailed;
    break;
  case platform::ReadStatus::kEnded:
    break;
  }
  s.input_ended = true;
  return Fill::kEnded;
}

Line Terminal::ReadPlainLine(char* buf, std::size_t capacity) {
  PlainLine line(buf, capacity);
  InputRing& ring = state_->ring;
  for (;;) {
    if (ring.start == ring.end) {
      if (FillInput(-1) == Fill::kEnded) return line.AtEnd();
      continue;
    }
    ring.start += line.Take(ring.Bytes() + ring.start, ring.Bytes() + ring.end);
    if (line.complete) return Line{line.length, false};
  }
}

Line Terminal::ReadLine(char* buf, std::size_t capacity) {
  ActOnBreak();
  const Line line =
      state_->handles.interactive ? ReadEditedLine(buf, capacity) : ReadPlainLine(buf, capacity);
  // A line cut short by a fault is not delivered: the fault is.
  if (state_->fault != Fault::kNone) return Line{0, true, state_->fault};
  return line;
}

bool Terminal::WriteAll(const char* data, std::size_t length) {
  ActOnBreak();
  if (state_->handles.interactive) state_->session.Shown(data, length);
  if (!state_->handles.output_collected)
    return WriteOut(platform::Stream::kOutput, data, length, true);
  const ByteWriter then_act_on_break{[](void* terminal, const char* bytes, std::size_t count) {
                                       auto* self = static_cast<Terminal*>(terminal);
                                       const bool written = self->WriteOut(
                                           platform::Stream::kOutput, bytes, count, false);
                                       self->ActOnBreak(); // also when it came with the failure
                                       return written;
                                     },
                                     this};
  return CollectOutput(state_->block, data, length, then_act_on_break);
}

bool Terminal::WritePending() { return WriteBlock(true); }

bool Terminal::WriteDirect(platform::Stream stream, const char* data, std::size_t length) {
  return WriteOut(stream, data, length, false);
}

bool Terminal::InputWaits() {
  const State& s = *state_;
  if (s.input_ended || s.ring.HoldsInput()) return false;
  return !streams_.InputReady();
}

void Terminal::Restore() { modes_.Restore(); }

} // namespace terminal
