#pragma once

// What both platforms do with input and output that is not a terminal:
// lines taken from bytes as they are read, and output collected in blocks.
// No I/O of its own: the platform reads the bytes and gives the writer.

#include <cstddef>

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

// Writes all bytes somewhere; false when that failed.
using ByteWriter = bool (*)(const char* data, std::size_t length);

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
