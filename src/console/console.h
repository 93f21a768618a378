#pragma once

// The console: the output text (statements collected in a 128-character
// buffer), the input text (typed lines), reading numbers, the pending error
// and the check after every console statement, over a terminal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "real/real.h"
#include "report/end.h"
#include "report/runtime_error.h"
#include "terminal/terminal.h"

namespace console {

// Reading ahead of the reads: the numbers the reads to come will take, for
// work that can start early. Nothing here changes what the reads take or
// what the program writes; a read ahead can only come too early (kNotYet)
// or run into what the reads would stop at (kStop).
struct Lookahead {
  terminal::InputPosition at;
  terminal::Terminal* terminal;
};

class Console {
 public:
  // The input text bound to the terminal's input, the output text to its
  // output.
  explicit Console(terminal::Terminal& terminal) : terminal_(terminal) {}

  // Starts the terminal (a line editor when both standard input and output
  // are terminals, plain lines otherwise); forgets everything of an earlier
  // start. Writes nothing.
  void Start(platform::BreakWhileWaiting on_break = {});

  // Output statement: collect, then EndStatement shows the collected text.
  void WriteText(std::string_view text);
  void WriteChar(char c);
  void WriteReal(real::Real value, int width, int decimals);
  void WriteLineEnd();
  void EndStatement();

  // Reads; a malformed number makes error 106 pending and yields 0, input
  // that ended makes error 100 pending and yields 0.
  real::Real ReadReal();
  std::int32_t ReadWhole();
  void DiscardRestOfLine();

  // Skips characters of code 32 or less, across lines, and tells whether
  // input ended before any other character (only where input can end).
  bool InputEndsInBlanks();

  // Whether the next read would wait for input (the current line used up).
  bool InputWaits();

  // If an error is pending, ends the program by the runtime error (throws
  // report::End), naming `at`, the location of the statement just ended.
  void Check(report::Location at);

  // Closes the output text (shows what is still collected) and restores the
  // terminal. Used by the normal end: output that cannot be written then
  // ends the program with error 101 at the location of the last check.
  void Close();

  // What the program writes as it ends by `end`, the terminal restored: for
  // a runtime error the output text closed (of a statement cut short by a
  // pending error nothing is shown) and the report, on standard output or,
  // should that fail, on standard error; for a break its note.
  void Finish(const report::End& end);

  // Where the next read starts, when the current line is used up and input
  // may be read ahead (it is no terminal); none otherwise.
  std::optional<Lookahead> LookaheadFromHere();

 private:
  void ShowOutput();
  void Collect(char c);
  bool HaveInput();
  bool SkipBlanks();
  std::string_view TakeNumberText(std::size_t limit);
  template <typename Value> Value Converted(std::optional<Value> value);
  void CloseForReport();

  terminal::Terminal& terminal_;
  // Output text: the characters of the statement being written. They are
  // handed on to the terminal when the statement ends, or when the buffer
  // fills up first; the terminal shows them at once, or collects them in a
  // block when the output is not a terminal.
  static constexpr std::size_t kOutputSize = 128;
  char output_[kOutputSize];
  std::size_t output_length_ = 0;
  // Input text: the current typed line followed by CR LF; of a longer line
  // from a pipe, what a read can take of it (see Terminal::ReadLine).
  // `input_next_` is the next character to read; the line is used up when it
  // reaches the length.
  static constexpr std::size_t kInputSize = terminal::kLineLimit + 2;
  char input_[kInputSize];
  std::size_t input_length_ = 0;
  std::size_t input_next_ = 0;
  // Once input has ended it stays ended, even if a terminal would give more.
  bool input_ended_ = false;
  // The number of the failed console operation, 0 while none failed.
  // Nothing clears it: the check after the failing statement ends the
  // program.
  int pending_error_ = 0;
  // The location of the last check, named should the output fail at the
  // normal end.
  report::Location last_check_{0, 0};
};

// The next number text as a read would take it and the rest of its line
// passed over, `ahead` moved past them: kNumber; kNotYet when the bytes are
// not there yet (`ahead` unchanged); kStop when input ends or fails first,
// or the text is no number of its kind.
enum class NumberAheadResult { kNumber, kNotYet, kStop };
NumberAheadResult ReadRealAhead(Lookahead& ahead, real::Real& value);
NumberAheadResult ReadWholeAhead(Lookahead& ahead, std::int32_t& value);

} // namespace console
