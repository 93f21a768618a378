#pragma once

// What the terminal does with input and output that is not a terminal:
// lines taken from bytes as they are read, and output collected in blocks.
// No I/O of its own: the terminal reads the bytes and gives the writer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/terminal.h"

namespace terminal {

// A line from a pipe or a file, of any length, in bounded memory, taken from
// the bytes read in pieces: bytes up to LF; those of code 32 or less before
// the first other one passed over, of the rest the first `capacity` kept in
// `buf` and the others dropped; a last line without LF still counts.
struct PlainLine {
  PlainLine(char* into, std::size_t most) : buf(into), capacity(most) {}

  char* buf;
  std::size_t capacity;
  std::size_t length = 0;
  bool any = false;      // a byte of the line has been read
  bool complete = false; // its LF has been read

  // Takes bytes of the line from [from, end); the number used (up to and
  // with the LF).
  std::size_t Take(const char* from, const char* end);
  // The line when input ended: what was read of it, or the end.
  Line AtEnd() const { return any ? Line{length, false} : Line{0, true}; }
};

// The bytes of standard input, one read in each chunk of a ring: the reader
// (lines or keys) takes chunk `chunk` from `start` to `end`; the chunks after
// it up to `chunks_read` were read ahead, and `read_ahead_ended` (with
// `read_ahead_fault`) tells that the read after the last of them ended input.
// The terminal does the reads, into the chunk each kind of read names.
struct InputRing {
  char input[kRingChunks][kInputChunk];
  std::size_t chunk_length[kRingChunks]{};
  std::uint64_t chunk = 0;
  std::uint64_t chunks_read = 1;
  std::size_t start = 0;
  std::size_t end = 0;
  bool read_ahead_ended = false;
  Fault read_ahead_fault = Fault::kNone;

  // The chunk the reader uses.
  char* Bytes() { return input[chunk % kRingChunks]; }
  // Moves the reader on to the next chunk read ahead: false when there is
  // none (nor its end), and the reader's own read comes next.
  bool TakeReadAhead();
  // Where the reader's own read goes, and the read done with `length` bytes.
  char* ReadInto() { return input[(chunk + 1) % kRingChunks]; }
  void Read(std::size_t length);
  // Where a read ahead goes, null when the ring is full (the chunk in use
  // stays where it is); the read done with `length` bytes, or input ended
  // there.
  char* ReadAheadInto();
  void ReadAhead(std::size_t length);
  void ReadAheadEnded(Fault fault);

  InputPosition Position() const { return {chunk, start}; }
  // Whether the reader has bytes left, read or read ahead, or the end of
  // input after them: its next read needs no wait.
  bool HoldsInput() const { return start != end || chunks_read > chunk + 1 || read_ahead_ended; }
  bool Behind(InputPosition at) const;
  std::string_view BytesReadFrom(InputPosition& at) const;
  // The reads made ahead forgotten: the number of their bytes.
  std::uint64_t GiveBack();

 private:
  void Next(std::size_t length);
};

// Writes all bytes somewhere (`context` is the writer's own); false when
// that failed.
struct ByteWriter {
  bool (*write)(void* context, const char* data, std::size_t length);
  void* context;
  bool operator()(const char* data, std::size_t length) const {
    return write(context, data, length);
  }
};

// Output collected in one block, written when it is full, before every wait
// for input and at the end; once a write of it failed, output has failed for
// good.
struct OutputBlock {
  bool failed = false;
  std::size_t length = 0;
  char bytes[kOutputBlock];
};

// Writes out the block, emptied first, so that a break acted on while it is
// written cannot write it again; false when the output failed.
bool WriteBlock(OutputBlock& block, ByteWriter write);

// Collects bytes into the block, writing it out each time it fills up.
bool CollectOutput(OutputBlock& block, const char* data, std::size_t length, ByteWriter write);

} // namespace terminal
