#include "terminal/char_columns.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "terminal/char_columns_table.h"

namespace terminal {
namespace {

constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

// The code point of a whole UTF-8 character, or kNoCharacter.
std::uint32_t Decode(const char* bytes, std::size_t length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t expected = 1;
  std::uint32_t code = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    expected = 4;
    code = lead & 0x07u;
  } else if (lead >= 0xE0) {
    expected = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xC2) {
    expected = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    return kNoCharacter;
  }
  if (length != expected) return kNoCharacter;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0u) != 0x80u) return kNoCharacter;
    code = (code << 6) | (next & 0x3Fu);
  }
  return code;
}

} // namespace

int TableColumns(const char* bytes, std::size_t length) {
  if (length == 0) return 1;
  const std::uint32_t code = Decode(bytes, length);
  if (code == kNoCharacter) return 1;
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return -1;
  // The first range that does not end before the code.
  const ColumnRange* range =
      std::lower_bound(std::begin(kColumnRanges), std::end(kColumnRanges), code,
                       [](const ColumnRange& r, std::uint32_t c) { return r.last < c; });
  if (range != std::end(kColumnRanges) && range->first <= code) return range->columns;
  return 1;
}

} // namespace terminal
