#include "terminal/line_editor.h"

#include "unicode/utf8.h"

namespace terminal {

namespace utf8 = unicode::utf8;
namespace {

// The bytes of the UTF-8 character that starts at text[i] (the line holds
// whole characters only).
std::size_t CharLength(const EditLine& line, std::size_t i) {
  return utf8::CharLength(line.text + i, line.length - i);
}

// The columns a character takes by the line's width function, less than 0
// for one the terminal would not show. One byte is printable ASCII: one
// column.
int CharWidth(const EditLine& line, const char* bytes, std::size_t n) {
  return n == 1 ? 1 : line.columns_of(bytes, n);
}

// The columns a character takes, at most a row's; 0 also for one that is
// not shown (never stored).
std::size_t Columns(const EditLine& line, const char* bytes, std::size_t n, std::size_t width) {
  const int w = CharWidth(line, bytes, n);
  if (w <= 0) {
    return 0;
  }
  const auto columns = static_cast<std::size_t>(w);
  return columns < width ? columns : width;
}

// The column where a character of w columns starts when the cursor is at
// `column`: the next row's first if it does not fit in what is left.
std::size_t StartColumn(std::size_t column, std::size_t w, std::size_t width) {
  const std::size_t left = width - column % width;
  return w > left ? column + left : column;
}

// The line's last character that takes columns (its marks follow it): the
// byte it starts at, and the column behind the character before it.
struct LastChar {
  std::size_t start;
  std::size_t column;
};

LastChar FindLast(const EditLine& line, std::size_t width) {
  LastChar last{0, line.prompt_columns};
  std::size_t column = line.prompt_columns;
  for (std::size_t i = 0; i < line.length;) {
    const std::size_t n = CharLength(line, i);
    const std::size_t w = Columns(line, line.text + i, n, width);
    if (w > 0) {
      last = LastChar{i, column};
      column = StartColumn(column, w, width) + w;
    }
    i += n;
  }
  return last;
}

// Sends the line's characters from byte `from` on, the cursor standing at
// `column`: a wide character that does not fit starts the next row behind
// blanks, and after a character that fills a row (with its marks) the
// cursor is taken to the start of the next row, so its place no longer
// depends on the terminal.
void EchoFrom(EditLine& line, std::size_t from, std::size_t column, std::size_t width,
              platform::ScreenOps& screen) {
  bool row_filled = false;
  for (std::size_t i = from; i < line.length;) {
    const std::size_t n = CharLength(line, i);
    const std::size_t w = Columns(line, line.text + i, n, width);
    if (w > 0) {
      if (row_filled) {
        screen.ToNextRow();
      }
      for (const std::size_t start = StartColumn(column, w, width); column < start; ++column) {
        screen.Write(" ", 1);
      }
      column += w;
      row_filled = column % width == 0;
    }
    screen.Write(line.text + i, n);
    i += n;
  }
  if (row_filled) {
    screen.ToNextRow();
  }
  line.columns = column;
  line.behind_last = from < line.length && !row_filled;
}

// Removes the shown characters from column `to` (counted from the line's
// start) to the cursor, leaving the cursor at `to`.
void EraseBack(std::size_t from, std::size_t to, std::size_t width, platform::ScreenOps& screen) {
  if (from == to) {
    return;
  }
  const std::size_t rows_up = from / width - to / width;
  if (rows_up == 0 && from - to == 1) {
    screen.EraseLeft();
    return;
  }
  screen.MoveBack(rows_up, to % width);
  screen.EraseToEnd();
}

void Insert(EditLine& line, const Key& key, std::size_t width, platform::ScreenOps& screen) {
  if (line.length + key.length > kLineLimit) {
    return; // at the cap: further keys are ignored, no character is stored half
  }
  const int w = CharWidth(line, key.bytes, key.length);
  if (w < 0 || (w == 0 && line.length == 0)) {
    return; // not shown by the terminal, or a mark with no character to go on
  }
  const std::size_t start = line.length;
  for (std::uint8_t i = 0; i < key.length; ++i) {
    line.text[line.length++] = key.bytes[i];
  }
  if (w > 0 || line.behind_last) {
    EchoFrom(line, start, line.columns, width, screen);
    return;
  }
  // A mark where the cursor has moved since its character was sent: the
  // character is sent again with its marks.
  const LastChar last = FindLast(line, width);
  EraseBack(line.columns, last.column, width, screen);
  EchoFrom(line, last.start, last.column, width, screen);
}

void EraseLast(EditLine& line, std::size_t width, platform::ScreenOps& screen) {
  if (line.length == 0) {
    return;
  }
  const LastChar last = FindLast(line, width);
  EraseBack(line.columns, last.column, width, screen);
  line.length = last.start;
  line.columns = last.column;
  line.behind_last = false;
}

void EraseAll(EditLine& line, std::size_t width, platform::ScreenOps& screen) {
  EraseBack(line.columns, line.prompt_columns, width, screen);
  line.length = 0;
  line.columns = line.prompt_columns;
  line.behind_last = false;
}

} // namespace

void StartEdit(EditLine& line, std::size_t prompt_columns, CharColumns columns_of) {
  line.length = 0;
  line.columns = prompt_columns;
  line.prompt_columns = prompt_columns;
  line.columns_of = columns_of;
  line.behind_last = false;
}

EditStep ApplyKey(EditLine& line, const Key& key, std::size_t width, platform::ScreenOps& screen) {
  if (width == 0) {
    width = 1;
  }
  switch (key.kind) {
  case KeyKind::Char:
    Insert(line, key, width, screen);
    return EditStep::Editing;
  case KeyKind::Erase:
    EraseLast(line, width, screen);
    return EditStep::Editing;
  case KeyKind::Clear:
    EraseAll(line, width, screen);
    return EditStep::Editing;
  case KeyKind::Enter:
    screen.EndLine();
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
                platform::ScreenOps& screen) {
  if (width == 0) {
    width = 1;
  }
  screen.EndLine();
  screen.Write(prompt, prompt_length);
  line.prompt_columns = AdvanceColumns(0, prompt, prompt_length);
  EchoFrom(line, 0, line.prompt_columns, width, screen);
}

void ShowMark(EditLine& line, const char* mark, std::size_t length, std::size_t width,
              platform::ScreenOps& screen) {
  if (width == 0) {
    width = 1;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0 && line.columns % width == 0) {
      screen.ToNextRow();
    }
    screen.Write(mark + i, 1);
    ++line.columns;
  }
  if (length > 0 && line.columns % width == 0) {
    screen.ToNextRow();
  }
  line.behind_last = false;
}

void TakeMarkBack(EditLine& line, std::size_t length, std::size_t width,
                  platform::ScreenOps& screen) {
  if (width == 0) {
    width = 1;
  }
  const std::size_t to = line.columns - length;
  if (line.columns / width == to / width) {
    for (std::size_t i = 0; i < length; ++i) screen.EraseLeft();
  } else {
    EraseBack(line.columns, to, width, screen);
  }
  line.columns = to;
}

std::size_t AdvanceColumns(std::size_t columns, const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    if (c == '\r' || c == '\n') {
      columns = 0;
    } else if (c == '\b') {
      columns -= columns > 0 ? 1 : 0;
    } else if ((c >= 0x20 && c < 0x7F) || (c >= 0x80 && !utf8::IsContinuation(data[i]))) {
      ++columns; // a UTF-8 character counts at its lead byte
    }
  }
  return columns;
}

} // namespace terminal
