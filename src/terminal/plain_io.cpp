/*
 * Cuts lines out of input pieces, tracks a ring of reads by growing chunk numbers, and gathers
 * output into blocks. A chunk number modulo kRingChunks picks its slot, shared by the reader and
 * the reads ahead. The reader drains its chunk, then tries TakeReadAhead; Read is for when that
 * returns false, since it resets chunks_read.
 */
#include "terminal/plain_io.h"

#include <cstring>

namespace terminal {

std::size_t PlainLine::Take(const char* from, const char* end) {
  const char* const start = from;
  // Set before blanks are skipped, so input ending after blanks alone still gives an empty line,
  // not the end.
  if (from < end) any = true;
  if (length == 0) {
    while (from < end && *from != '\n' && IsBlank(*from)) {
      ++from;
    }
  }
  const char* stop =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
  const char* text_end = stop != nullptr ? stop : end;
  std::size_t take = static_cast<std::size_t>(text_end - from);
  // length never exceeds capacity, so this cannot wrap: with capacity 10, length 8 and 5 bytes
  // before LF, 2 are kept.
  take = take < capacity - length ? take : capacity - length;
  std::memcpy(buf + length, from, take);
  length += take;
  complete = stop != nullptr;
  return static_cast<std::size_t>((stop != nullptr ? stop + 1 : end) - start);
}

void InputRing::Next(std::size_t length) {
  ++chunk;
  chunk_length[chunk % kRingChunks] = length;
  start = 0;
  end = length;
}

bool InputRing::TakeReadAhead() {
  if (chunk + 1 >= chunks_read) return false;
  Next(chunk_length[(chunk + 1) % kRingChunks]);
  return true;
}

void InputRing::Read(std::size_t length) {
  Next(length);
  chunks_read = chunk + 1;
}

char* InputRing::ReadAheadInto() {
  // The difference includes the chunk in use: at chunk 3 and chunks_read 19 it is 16, and slot 19
  // % 16 = 3 is still being read.
  if (chunks_read - chunk >= kRingChunks) return nullptr;
  return input[chunks_read % kRingChunks];
}

void InputRing::ReadAhead(std::size_t length) {
  chunk_length[chunks_read % kRingChunks] = length;
  ++chunks_read;
}

void InputRing::ReadAheadEnded(Fault fault) {
  read_ahead_ended = true;
  read_ahead_fault = fault;
}

bool InputRing::Behind(InputPosition at) const {
  return at.chunk < chunk || (at.chunk == chunk && at.offset < start);
}

std::string_view InputRing::BytesReadFrom(InputPosition& at) const {
  if (Behind(at) || at.chunk >= chunks_read) return {};
  // With no later chunk, `at` stays put, so a later call can still move on.
  if (at.offset == chunk_length[at.chunk % kRingChunks] && at.chunk + 1 < chunks_read)
    at = {at.chunk + 1, 0};
  const std::size_t length = chunk_length[at.chunk % kRingChunks];
  return {input[at.chunk % kRingChunks] + at.offset, length - at.offset};
}

std::uint64_t InputRing::GiveBack() {
  std::uint64_t ahead = 0;
  for (std::uint64_t c = chunk + 1; c < chunks_read; ++c) ahead += chunk_length[c % kRingChunks];
  chunks_read = chunk + 1;
  read_ahead_ended = false;
  return ahead;
}

bool WriteBlock(OutputBlock& block, ByteWriter write) {
  if (block.failed) {
    return false;
  }
  const std::size_t length = block.length;
  block.length = 0;
  if (length > 0 && !write(block.bytes, length)) {
    block.failed = true;
  }
  return !block.failed;
}

bool CollectOutput(OutputBlock& block, const char* data, std::size_t length, ByteWriter write) {
  while (length > 0) {
    if (block.failed) {
      return false;
    }
    const std::size_t room = kOutputBlock - block.length;
    const std::size_t part = length < room ? length : room;
    std::memcpy(block.bytes + block.length, data, part);
    block.length += part;
    data += part;
    length -= part;
    // Writing a full block at once keeps room above zero; with no room, part would be 0 and the
    // loop would not end.
    if (block.length == kOutputBlock && !WriteBlock(block, write)) {
      return false;
    }
  }
  return !block.failed;
}

} // namespace terminal
