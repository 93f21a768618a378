#pragma once

// The terminal beneath the console: where typed lines come from and where
// shown text goes. When standard input and output are both terminals, lines
// come from the line editor in raw mode; otherwise they are read as they come
// (a pipe, a file), with no echo and no raw mode.

#include <cstddef>

#include "terminal/line_editor.h" // kLineLimit

namespace terminal {

// Decides the mode from file descriptors 0 and 1, installs the signal
// handling and remembers the terminal's settings. Writes nothing.
void Start();

// One delivered line: `length` characters (without its line end), or
// `ended` when input ended before a line came.
struct Line {
  std::size_t length;
  bool ended;
};

// Delivers the next typed line into buf: at most capacity and at most
// kLineLimit characters. On
// the line editor the keys are echoed and Enter echoes CR LF. A break request
// noticed here ends the program ("^C", CR LF, exit code 255).
Line ReadLine(char* buf, std::size_t capacity);

// Shows bytes on standard output, all of them (partial writes and EINTR
// retried). A break request noticed here ends the program. False when the
// output failed.
bool WriteAll(const char* data, std::size_t length);

// Writes bytes to `fd` as they are, all of them, acting on no break request:
// for the runtime error report, which goes out after the output is closed.
// False when the descriptor failed.
bool WriteDirect(int fd, const char* data, std::size_t length);

// Puts the terminal's settings back as they were at Start. Safe to call more
// than once and from a signal handler.
void Restore();

} // namespace terminal
