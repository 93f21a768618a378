#include "console/console.h"

#include <cstddef>

#include "number_text/number_text.h"
#include "terminal/terminal.h"

namespace console {
namespace {

// Output text: the characters of the statement being written. They reach
// the screen when the statement ends, or when the buffer fills up first.
constexpr std::size_t kOutputSize = 128;
char output[kOutputSize];
std::size_t output_length = 0;

// Input text: the current typed line followed by CR LF. `input_next` is the
// next character to read; the line is used up when it reaches the length.
constexpr std::size_t kInputSize = terminal::kLineLimit + 2;
char input[kInputSize];
std::size_t input_length = 0;
std::size_t input_next = 0;
// Once input has ended it stays ended, even if a terminal would give more.
bool input_ended = false;

// The number of the failed console operation, 0 while none failed. Nothing
// clears it: the check after the failing statement ends the program.
int pending = 0;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Shows the collected characters; a failed write makes error 101 pending.
void ShowOutput() {
  if (output_length == 0) return;
  const std::size_t length = output_length;
  output_length = 0;
  if (!terminal::WriteAll(output, length)) pending = report::kErrorOutputFailed;
}

void Collect(char c) {
  if (pending != 0) return;
  output[output_length++] = c;
  if (output_length == kOutputSize) ShowOutput();
}

// Makes the next input character available: true when there is one, false
// when input ended first.
bool HaveInput() {
  if (input_next < input_length) return true;
  if (input_ended) return false;
  const terminal::Line line = terminal::ReadLine(input, terminal::kLineLimit);
  if (line.ended) {
    input_ended = true;
    input_length = 0;
    input_next = 0;
    return false;
  }
  const std::size_t length = line.length; // at most kLineLimit
  input[length] = '\r';
  input[length + 1] = '\n';
  input_length = length + 2;
  input_next = 0;
  return true;
}

// Passes over characters of code 32 or less, across lines. False when input
// ended before any other character.
bool SkipBlanks() {
  while (HaveInput()) {
    if (!IsBlank(input[input_next])) return true;
    ++input_next;
  }
  return false;
}

// The text of the next number: the run of characters above code 32, cut to
// `limit` characters (the rest of the run is consumed). Empty with error 100
// pending when input ended first. The run cannot leave the current line,
// since every line ends in CR LF.
std::string_view TakeNumberText(std::size_t limit) {
  if (!SkipBlanks()) {
    pending = report::kErrorInputEnded;
    return {};
  }
  const std::size_t start = input_next;
  while (input_next < input_length && !IsBlank(input[input_next])) ++input_next;
  const std::size_t length = input_next - start;
  return {input + start, length < limit ? length : limit};
}

// A converted number, or error 106 pending and 0 when the text was not one.
template <typename Value> Value Converted(std::optional<Value> value) {
  if (value) return *value;
  pending = report::kErrorBadNumber;
  return Value{};
}

} // namespace

void Start() {
  output_length = 0;
  input_length = 0;
  input_next = 0;
  input_ended = false;
  pending = 0;
  terminal::Start();
}

void WriteText(std::string_view text) {
  for (const char c : text) Collect(c);
}

void WriteChar(char c) { Collect(c); }

void WriteReal(numerics::Real value, int width, int decimals) {
  if (pending != 0) return;
  WriteText(number_text::FormatReal(value, width, decimals).view());
}

void WriteLineEnd() {
  Collect('\r');
  Collect('\n');
}

void EndStatement() {
  if (pending != 0) return;
  ShowOutput();
}

numerics::Real ReadReal() {
  if (pending != 0) return numerics::Real{};
  const std::string_view text = TakeNumberText(number_text::kRealTextLimit);
  if (pending != 0) return numerics::Real{};
  return Converted(number_text::ParseReal(text));
}

std::int32_t ReadWhole() {
  if (pending != 0) return 0;
  const std::string_view text = TakeNumberText(number_text::kWholeTextLimit);
  if (pending != 0) return 0;
  return Converted(number_text::ParseWhole(text));
}

void DiscardRestOfLine() {
  if (pending != 0) return;
  input_next = input_length;
}

bool InputEndsAhead() {
  if (pending != 0) return false;
  return !SkipBlanks();
}

void Check(report::Location at) {
  if (pending != 0) report::RuntimeError(pending, at);
}

void Close() {
  if (pending == 0) ShowOutput();
  output_length = 0;
  terminal::Restore();
}

} // namespace console
