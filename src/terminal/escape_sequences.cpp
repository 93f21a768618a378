#include "terminal/escape_echo.h"

namespace terminal {

void Echo::Append(const char* data, std::size_t count) {
  for (std::size_t i = 0; i < count && length < kCapacity; ++i) {
    bytes[length++] = data[i];
  }
}

void Echo::AppendSequence(std::size_t n, char final_byte) {
  char sequence[24] = {'\x1b', '['};
  char digits[20];
  std::size_t count = 0;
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

void Echo::Write(const char* data, std::size_t count) { Append(data, count); }

void Echo::ToNextRow() { Append(" \r", 2); }

void Echo::EraseLeft() { Append("\b \b", 3); }

void Echo::MoveBack(std::size_t rows_up, std::size_t column) {
  Append("\r", 1);
  if (rows_up > 0) {
    AppendSequence(rows_up, 'A');
  }
  if (column > 0) {
    AppendSequence(column, 'C');
  }
}

void Echo::EraseToEnd() { Append("\x1b[J", 3); }

void Echo::EndLine() { Append("\r\n", 2); }

} // namespace terminal
