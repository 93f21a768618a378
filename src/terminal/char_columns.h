#pragma once

// The columns a character takes where no locale tells them (the Windows
// console): from the program's own table of the Unicode data
// (char_columns_table.h, made by tools/make-char-columns).

#include <cstddef>

namespace terminal {

// The columns of one UTF-8 character: 2 for an East Asian wide or
// full-width one, 0 for a combining mark, -1 for a control character (not
// shown), 1 for any other and for bytes that are no UTF-8 character. A
// CharColumns function for the line editor.
int TableColumns(const char* bytes, std::size_t length);

} // namespace terminal
