#include "terminal/line_editor.h"

namespace terminal {
namespace {

void Append(Echo& echo, const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length && echo.length < Echo::kCapacity; ++i) {
    echo.bytes[echo.length++] = data[i];
  }
}

void AppendChar(Echo& echo, char c) { Append(echo, &c, 1); }

// ESC [ n final, n in decimal.
void AppendSequence(Echo& echo, std::size_t n, char final_byte) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  AppendChar(echo, '\x1b');
  AppendChar(echo, '[');
  while (count > 0) {
    AppendChar(echo, digits[--count]);
  }
  AppendChar(echo, final_byte);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

std::size_t CursorColumns(const EditLine& line) { return line.prompt_columns + line.chars; }

// After a character filled the last column of a row, the cursor is taken to
// the start of the next row, so its place no longer depends on the terminal.
void SettleWrap(const EditLine& line, std::size_t width, Echo& echo) {
  if (line.chars > 0 && CursorColumns(line) % width == 0) {
    Append(echo, " \r", 2);
  }
}

// Removes the shown characters from column `to` (counted from the line's
// start) to the cursor, leaving the cursor at `to`.
void EraseBack(std::size_t from, std::size_t to, std::size_t width, Echo& echo) {
  if (from == to) {
    return;
  }
  std::size_t rows_up = from / width - to / width;
  if (rows_up == 0 && from - to == 1) {
    Append(echo, "\b \b", 3);
    return;
  }
  AppendChar(echo, '\r');
  if (rows_up > 0) {
    AppendSequence(echo, rows_up, 'A');
  }
  if (to % width > 0) {
    AppendSequence(echo, to % width, 'C');
  }
  Append(echo, "\x1b[J", 3);
}

void Insert(EditLine& line, const Key& key, std::size_t width, Echo& echo) {
  if (line.length + key.length > kLineLimit) {
    return; // at the cap: further keys are ignored, no character is stored half
  }
  for (std::uint8_t i = 0; i < key.length; ++i) {
    line.text[line.length++] = key.bytes[i];
  }
  ++line.chars;
  Append(echo, key.bytes, key.length);
  SettleWrap(line, width, echo);
}

void EraseLast(EditLine& line, std::size_t width, Echo& echo) {
  if (line.chars == 0) {
    return;
  }
  std::size_t from = CursorColumns(line);
  while (line.length > 0 && IsContinuation(line.text[line.length - 1])) {
    --line.length;
  }
  if (line.length > 0) {
    --line.length;
  }
  --line.chars;
  EraseBack(from, CursorColumns(line), width, echo);
}

void EraseAll(EditLine& line, std::size_t width, Echo& echo) {
  std::size_t from = CursorColumns(line);
  line.length = 0;
  line.chars = 0;
  EraseBack(from, CursorColumns(line), width, echo);
}

} // namespace

void StartEdit(EditLine& line, std::size_t prompt_columns) {
  line.length = 0;
  line.chars = 0;
  line.prompt_columns = prompt_columns;
}

EditStep ApplyKey(EditLine& line, const Key& key, std::size_t width, Echo& echo) {
  echo.length = 0;
  if (width == 0) {
    width = 1;
  }
  switch (key.kind) {
  case KeyKind::Char:
    Insert(line, key, width, echo);
    return EditStep::Editing;
  case KeyKind::Erase:
    EraseLast(line, width, echo);
    return EditStep::Editing;
  case KeyKind::Clear:
    EraseAll(line, width, echo);
    return EditStep::Editing;
  case KeyKind::Enter:
    Append(echo, "\r\n", 2);
    return EditStep::LineDone;
  case KeyKind::EndOfInput:
    return line.length == 0 ? EditStep::InputEnded : EditStep::Editing;
  case KeyKind::Break:
    return EditStep::Break;
  case KeyKind::Suspend:
    return EditStep::Suspend;
  case KeyKind::Quit:
    return EditStep::Quit;
  case KeyKind::None:
  case KeyKind::Ignored:
    break;
  }
  return EditStep::Editing;
}

void RedrawLine(EditLine& line, const char* prompt, std::size_t prompt_length, std::size_t width,
                Echo& echo) {
  echo.length = 0;
  if (width == 0) {
    width = 1;
  }
  Append(echo, "\r\n", 2);
  Append(echo, prompt, prompt_length);
  Append(echo, line.text, line.length);
  line.prompt_columns = AdvanceColumns(0, prompt, prompt_length);
  SettleWrap(line, width, echo);
}

std::size_t AdvanceColumns(std::size_t columns, const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    if (c == '\r' || c == '\n') {
      columns = 0;
    } else if (c == '\b') {
      columns -= columns > 0 ? 1 : 0;
    } else if ((c >= 0x20 && c < 0x7F) || c >= 0xC0) {
      ++columns; // a UTF-8 character counts at its lead byte
    }
  }
  return columns;
}

} // namespace terminal
