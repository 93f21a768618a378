#pragma once

// The screen operations as the bytes a terminal that takes escape sequences
// is sent, collected in one buffer so that a key's echo or a redraw is
// written at once. Pure: nothing is written here.
//
// Everything it sends:
//   text              Write
//   " " CR            ToNextRow (the blank settles a deferred wrap)
//   BS " " BS         EraseLeft
//   CR [ESC [ n A] [ESC [ c C]
//                     MoveBack: up n rows (n > 0), right to column c (c > 0)
//   ESC [ J           EraseToEnd
//   CR LF             EndLine

#include <cstddef>
#include <string_view>

#include "terminal/byte_screen.h"

namespace terminal {

class EscapeSequences final : public ByteScreen {
 public:
  static constexpr std::size_t kCapacity = 512;

  void Write(const char* data, std::size_t count) override;
  void ToNextRow() override;
  void EraseLeft() override;
  void MoveBack(std::size_t rows_up, std::size_t column) override;
  void EraseToEnd() override;
  void EndLine() override;

  std::string_view Bytes() const override { return {bytes, length}; }
  void Clear() override { length = 0; }

  // The bytes so far; at most kCapacity, the rest dropped (one key's echo
  // or redraw of a full line stays well below it).
  char bytes[kCapacity];
  std::size_t length = 0;

 private:
  void Append(const char* data, std::size_t count);
  // ESC [ n final, n in decimal.
  void AppendSequence(std::size_t n, char final_byte);
};

} // namespace terminal
