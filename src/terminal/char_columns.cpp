/*
 * Decodes one UTF-8 character and looks its code up by binary search in a table of code ranges,
 * which must therefore stay sorted and free of overlaps.
 */
#include "terminal/char_columns.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "terminal/char_columns_table.h"
#include "unicode/utf8.h"

namespace terminal {

namespace utf8 = unicode::utf8;

int TableColumns(const char* bytes, std::size_t length) {
  if (length == 0) return 1;
  const char32_t code = utf8::Decode(bytes, length);
  if (code == utf8::kNoCharacter) return 1;
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return -1;
  // The first range that does not end before the code.
  const ColumnRange* range =
      std::lower_bound(std::begin(kColumnRanges), std::end(kColumnRanges), code,
                       [](const ColumnRange& r, char32_t c) { return r.last < c; });
  // The search compared only the range's last code; a code in the gap before that range still
  // takes one column.
  if (range != std::end(kColumnRanges) && range->first <= code) return range->columns;
  return 1;
}

} // namespace terminal
