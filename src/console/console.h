#pragma once

// The console facility: the output text (statements collected in a
// 128-character buffer), the input text (typed lines), reading numbers, the
// pending error and the check after every console statement.

#include <cstdint>
#include <string_view>

#include "numerics/real.h"
#include "report/runtime_error.h"

namespace console {

// Binds the input text to file descriptor 0 and the output text to 1 (a line
// editor when both are terminals, plain lines otherwise). Writes nothing.
void Start();

// Output statement: collect, then EndStatement shows the collected text.
void WriteText(std::string_view text);
void WriteChar(char c);
void WriteReal(numerics::Real value, int width, int decimals);
void WriteLineEnd();
void EndStatement();

// Reads; a malformed number makes error 106 pending and yields 0, input that
// ended makes error 100 pending and yields 0.
numerics::Real ReadReal();
std::int32_t ReadWhole();
void DiscardRestOfLine();

// Skips characters of code 32 or less, across lines, and tells whether input
// ended before any other character (only where input can end).
bool InputEndsAhead();

// If an error is pending, ends the program with the runtime error report,
// naming `at`, the location of the statement just ended.
void Check(report::Location at);

// Closes the output text (shows what is still collected) and restores the
// terminal. Used by the normal end: output that cannot be written then ends
// the program with error 101 at the location of the last check.
void Close();

// The same, for the runtime error report that follows: a failure to write is
// left to the report, which then goes to standard error. Of a statement
// cut short by a pending error nothing is shown.
void CloseForReport();

} // namespace console
