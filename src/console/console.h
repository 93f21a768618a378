#pragma once

// The console facility: the output text (statements collected in a
// 128-character buffer), the input text (typed lines), reading numbers, the
// pending error and the check after every console statement.

#include <cstdint>
#include <optional>
#include <string_view>

#include "numerics/real.h"
#include "report/runtime_error.h"
#include "terminal/terminal.h"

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

// Whether the next read would wait for input (the current line used up).
bool InputWaits();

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

// Reading ahead of the reads: the numbers the reads to come will take, for
// work that can start early. Nothing here changes what the reads take or
// what the program writes; a read ahead can only come too early (kNotYet)
// or run into what the reads would stop at (kStop).
struct Lookahead {
  terminal::InputPosition at;
};

// Where the next read starts, when the current line is used up and input may
// be read ahead (it is no terminal); none otherwise.
std::optional<Lookahead> LookaheadFromHere();

// The next number text as a read would take it and the rest of its line
// passed over, `ahead` moved past them: kNumber; kNotYet when the bytes are
// not there yet (`ahead` unchanged); kStop when input ends or fails first,
// or the text is no number of its kind.
enum class Ahead { kNumber, kNotYet, kStop };
Ahead ReadRealAhead(Lookahead& ahead, numerics::Real& value);
Ahead ReadWholeAhead(Lookahead& ahead, std::int32_t& value);

// Held while worker threads are started, so that none starts with a signal
// it could take.
using SignalsHeld = terminal::SignalsHeld;

} // namespace console
