#include "terminal/plain_io.h"

#include <cstring>

namespace terminal {

std::size_t PlainLine::Take(const char* from, const char* end) {
  const char* const start = from;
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
  take = take < capacity - length ? take : capacity - length;
  std::memcpy(buf + length, from, take);
  length += take;
  complete = stop != nullptr;
  return static_cast<std::size_t>((stop != nullptr ? stop + 1 : end) - start);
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
    if (block.length == kOutputBlock && !WriteBlock(block, write)) {
      return false;
    }
  }
  return !block.failed;
}

} // namespace terminal
