/*
 * Collects each screen operation as bytes in a fixed buffer, through Append, which keeps the
 * capacity limit.
 */
#include "terminal/escape_sequences.h"

namespace terminal {

void EscapeSequences::Append(const char* data, std::size_t count) {
  for (std::size_t i = 0; i < count && length < kCapacity; ++i) {
    bytes[length++] = data[i];
  }
}

void EscapeSequences::AppendSequence(std::size_t n, char final_byte) {
  // Room for ESC [, the 20 digits of the largest 64-bit number and the final byte: 23 in all.
  char sequence[24] = {'\x1b', '['};
  char digits[20];
  std::size_t count = 0;
  // Digits come out last first (120 as 0, 2, 1) and are copied backwards below; zero still gives
  // one digit.
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  std::size_t at = 2;
  while (count > 0) {
    sequence[at++] = digits[--count];
  }
  sequence[at++] = final_byte;
  Append(sequence, at);
}

void EscapeSequences::Write(const char* data, std::size_t count) { Append(data, count); }

void EscapeSequences::ToNextRow() { Append(" \r", 2); }

void EscapeSequences::EraseLeft() { Append("\b \b", 3); }

void EscapeSequences::MoveBack(std::size_t rows_up, std::size_t column) {
  Append("\r", 1);
  // Zero moves are left out because terminals take a parameter of 0 as 1.
  if (rows_up > 0) {
    AppendSequence(rows_up, 'A');
  }
  if (column > 0) {
    AppendSequence(column, 'C');
  }
}

void EscapeSequences::EraseToEnd() { Append("\x1b[J", 3); }

void EscapeSequences::EndLine() { Append("\r\n", 2); }

} // namespace terminal
