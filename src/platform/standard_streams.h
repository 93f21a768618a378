#pragma once

// Input and output of the standard handles: the reads of standard input,
// the writes of standard output and error, and what the reads ahead leave
// to give back. One part of the standard handles (terminal_io.h).

#include <cstddef>
#include <cstdint>

namespace platform {

// A standard handle that is written.
enum class Stream { kOutput = 1, kError = 2 };

// How one read of standard input went.
enum class ReadStatus {
  kGot,         // `length` bytes, at least one
  kTimedOut,    // nothing there within the time (or now, for ReadIfReady)
  kInterrupted, // a signal came first, or a break is requested: nothing read
  kEnded,       // the end of input
  kFailed,      // standard input could not be read
};
struct ReadResult {
  ReadStatus status;
  std::size_t length = 0;
};

class StandardStreams {
 public:
  // Reads once from standard input, at most `most` bytes into `into`, waiting
  // for them at most timeout_ms milliseconds (< 0: without limit).
  virtual ReadResult Read(char* into, std::size_t most, int timeout_ms) = 0;
  // The same where it does not wait: kTimedOut where it would (also for good,
  // where standard input cannot be looked into).
  virtual ReadResult ReadIfReady(char* into, std::size_t most) = 0;
  // Whether a read of standard input would not wait now (bytes are there, or
  // its end); never waits. True for a file; false for a console that reports
  // keys as events, whose events need not be keys.
  virtual bool InputReady() = 0;
  // Writes once to `stream`: the number of bytes written (at least one), 0
  // when to try again (a signal came), -1 when the stream failed. Also
  // before Start: the answers to the command line.
  virtual long Write(Stream stream, const char* data, std::size_t length) = 0;
  // Standard input set back by `bytes` where it is a file; nothing for a
  // pipe.
  virtual void SeekInputBack(std::uint64_t bytes) = 0;
  // The reader has taken `bytes` read ahead by ReadIfReady: they are no
  // longer given back should a signal end the program. Only a platform
  // whose signal handlers give reads ahead back keeps count.
  virtual void ReadAheadTaken(std::size_t bytes) { static_cast<void>(bytes); }

 protected:
  StandardStreams() = default;
  StandardStreams(const StandardStreams&) = default;
  StandardStreams& operator=(const StandardStreams&) = default;
  ~StandardStreams() = default;
};

} // namespace platform
