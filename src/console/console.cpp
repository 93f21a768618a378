#include "console/console.h"

#include <cstddef>

#include "number_text/number_text.h"
#include "terminal/terminal.h"

namespace console {
namespace {

// Output text: the characters of the statement being written. They are
// handed on to the terminal when the statement ends, or when the buffer
// fills up first; the terminal shows them at once, or collects them in a
// block when the output is not a terminal.
constexpr std::size_t kOutputSize = 128;
// Input text: the current typed line followed by CR LF; of a longer line
// from a pipe, what a read can take of it (see terminal::ReadLine).
constexpr std::size_t kInputSize = terminal::kLineLimit + 2;

struct ConsoleState {
  char output[kOutputSize];
  std::size_t output_length = 0;
  // `input_next` is the next character to read; the line is used up when it
  // reaches the length.
  char input[kInputSize];
  std::size_t input_length = 0;
  std::size_t input_next = 0;
  // Once input has ended it stays ended, even if a terminal would give more.
  bool input_ended = false;
  // The number of the failed console operation, 0 while none failed.
  // Nothing clears it: the check after the failing statement ends the
  // program.
  int pending_error = 0;
  // The location of the last check, named should the output fail at the
  // normal end.
  report::Location last_check{0, 0};
};
ConsoleState gConsole;

// Shows the collected characters; a failed write makes error 101 pending.
void ShowOutput() {
  if (gConsole.output_length == 0) return;
  const std::size_t length = gConsole.output_length;
  gConsole.output_length = 0;
  if (!terminal::WriteAll(gConsole.output, length))
    gConsole.pending_error = report::kErrorOutputFailed;
}

void Collect(char c) {
  if (gConsole.pending_error != 0) return;
  gConsole.output[gConsole.output_length++] = c;
  if (gConsole.output_length == kOutputSize) ShowOutput();
}

// Makes the next input character available: true when there is one, false
// when input ended first.
bool HaveInput() {
  if (gConsole.input_next < gConsole.input_length) return true;
  if (gConsole.input_ended) return false;
  const terminal::Line line = terminal::ReadLine(gConsole.input, kInputSize - 2);
  if (line.ended) {
    gConsole.input_ended = true;
    gConsole.input_length = 0;
    gConsole.input_next = 0;
    if (line.fault == terminal::Fault::kInputFailed)
      gConsole.pending_error = report::kErrorInputEnded;
    if (line.fault == terminal::Fault::kOutputFailed)
      gConsole.pending_error = report::kErrorOutputFailed;
    return false;
  }
  const std::size_t length = line.length; // at most kInputSize - 2
  gConsole.input[length] = '\r';
  gConsole.input[length + 1] = '\n';
  gConsole.input_length = length + 2;
  gConsole.input_next = 0;
  return true;
}

// Passes over characters of code 32 or less, across lines. False when input
// ended before any other character, or failed (an error pending).
bool SkipBlanks() {
  while (HaveInput()) {
    if (!terminal::IsBlank(gConsole.input[gConsole.input_next])) return true;
    ++gConsole.input_next;
  }
  return false;
}

// The text of the next number: the run of characters above code 32, cut to
// `limit` characters (the rest of the run is consumed). Empty with error 100
// pending when input ended first (or the error of a failed read). The run
// cannot leave the current line, since every line ends in CR LF.
std::string_view TakeNumberText(std::size_t limit) {
  if (!SkipBlanks()) {
    if (gConsole.pending_error == 0) gConsole.pending_error = report::kErrorInputEnded;
    return {};
  }
  const std::size_t start = gConsole.input_next;
  while (gConsole.input_next < gConsole.input_length &&
         !terminal::IsBlank(gConsole.input[gConsole.input_next]))
    ++gConsole.input_next;
  const std::size_t length = gConsole.input_next - start;
  return {gConsole.input + start, length < limit ? length : limit};
}

// A converted number, or error 106 pending and 0 when the text was not one.
template <typename Value> Value Converted(std::optional<Value> value) {
  if (value) return *value;
  gConsole.pending_error = report::kErrorBadNumber;
  return Value{};
}

// The text of the next number ahead, cut to `limit` characters into `text`,
// and the rest of its line passed over, as TakeNumberText and
// DiscardRestOfLine take them from the lines.
Ahead TakeTextAhead(Lookahead& ahead, std::size_t limit, char* text, std::size_t& length) {
  terminal::InputPosition at = ahead.at;
  enum class Part { kBlanks, kText, kRestOfLine } part = Part::kBlanks;
  length = 0;
  for (;;) {
    const std::string_view bytes = terminal::BytesAhead(at);
    if (bytes.empty()) {
      if (terminal::Behind(at)) return Ahead::kNotYet;
      const terminal::Ahead read = terminal::ReadAhead();
      if (read == terminal::Ahead::kRead) continue;
      if (read == terminal::Ahead::kNotNow) return Ahead::kNotYet;
      // Input ends: after a number's text, the number stands.
      if (part == Part::kBlanks) return Ahead::kStop;
      ahead.at = at;
      return Ahead::kNumber;
    }
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (part == Part::kBlanks && !terminal::IsBlank(c)) part = Part::kText;
      if (part == Part::kText) {
        if (terminal::IsBlank(c)) {
          part = Part::kRestOfLine;
        } else if (length < limit) {
          text[length++] = c;
        }
      }
      if (part == Part::kRestOfLine && c == '\n') break;
    }
    if (i < bytes.size()) {
      at.offset += i + 1;
      ahead.at = at;
      return Ahead::kNumber;
    }
    at.offset += bytes.size();
  }
}

template <typename Value>
Ahead NumberAhead(Lookahead& ahead, std::size_t limit,
                  std::optional<Value> (*parse)(std::string_view), Value& value) {
  char text[number_text::kRealTextLimit];
  static_assert(number_text::kRealTextLimit >= number_text::kWholeTextLimit);
  std::size_t length = 0;
  const Ahead got = TakeTextAhead(ahead, limit, text, length);
  if (got != Ahead::kNumber) return got;
  const std::optional<Value> parsed = parse(std::string_view(text, length));
  if (!parsed) return Ahead::kStop;
  value = *parsed;
  return Ahead::kNumber;
}

} // namespace

void Start() {
  gConsole = ConsoleState{};
  terminal::Start();
}

void WriteText(std::string_view text) {
  for (const char c : text) Collect(c);
}

void WriteChar(char c) { Collect(c); }

void WriteReal(numerics::Real value, int width, int decimals) {
  if (gConsole.pending_error != 0) return;
  WriteText(number_text::FormatReal(value, width, decimals).view());
}

void WriteLineEnd() {
  Collect('\r');
  Collect('\n');
}

void EndStatement() {
  if (gConsole.pending_error != 0) return;
  ShowOutput();
}

numerics::Real ReadReal() {
  if (gConsole.pending_error != 0) return numerics::Real{};
  const std::string_view text = TakeNumberText(number_text::kRealTextLimit);
  if (gConsole.pending_error != 0) return numerics::Real{};
  return Converted(number_text::ParseReal(text));
}

std::int32_t ReadWhole() {
  if (gConsole.pending_error != 0) return 0;
  const std::string_view text = TakeNumberText(number_text::kWholeTextLimit);
  if (gConsole.pending_error != 0) return 0;
  return Converted(number_text::ParseWhole(text));
}

void DiscardRestOfLine() {
  if (gConsole.pending_error != 0) return;
  gConsole.input_next = gConsole.input_length;
}

bool InputWaits() {
  return gConsole.pending_error == 0 && !gConsole.input_ended &&
         gConsole.input_next >= gConsole.input_length && terminal::InputWaits();
}

bool InputEndsAhead() {
  if (gConsole.pending_error != 0) return false;
  // A read that failed is no end: its error is left to the read's check.
  return !SkipBlanks() && gConsole.pending_error == 0;
}

void Check(report::Location at) {
  gConsole.last_check = at;
  if (gConsole.pending_error != 0) report::RuntimeError(gConsole.pending_error, at);
}

void Close() {
  const bool pending = gConsole.pending_error != 0;
  CloseForReport();
  // Collected output that cannot be written is no normal end.
  if (!pending && gConsole.pending_error != 0)
    report::RuntimeError(gConsole.pending_error, gConsole.last_check);
}

std::optional<Lookahead> LookaheadFromHere() {
  if (gConsole.input_next < gConsole.input_length || gConsole.input_ended ||
      !terminal::ReadsAhead())
    return std::nullopt;
  return Lookahead{terminal::Position()};
}

Ahead ReadRealAhead(Lookahead& ahead, numerics::Real& value) {
  return NumberAhead(ahead, number_text::kRealTextLimit, number_text::ParseReal, value);
}

Ahead ReadWholeAhead(Lookahead& ahead, std::int32_t& value) {
  return NumberAhead(ahead, number_text::kWholeTextLimit, number_text::ParseWhole, value);
}

void CloseForReport() {
  if (gConsole.pending_error == 0) ShowOutput();
  // The statements before a failed read were collected and must show too.
  if (!terminal::WritePending() && gConsole.pending_error == 0)
    gConsole.pending_error = report::kErrorOutputFailed;
  gConsole.output_length = 0;
  terminal::GiveBackReadAhead();
  terminal::Restore();
}

} // namespace console
